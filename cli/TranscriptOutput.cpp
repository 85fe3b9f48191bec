// The transcript of ombrel-decode, written and flushed piece by piece.
#include "cli/TranscriptOutput.h"

void TTranscriptOutput::Begin() {
    std::fputc('>', Out);
    std::fflush(Out);
}

void TTranscriptOutput::KeyWritten(char key, const TStamp &) {
    std::fputc(key, Out);
    std::fflush(Out);
}

void TTranscriptOutput::LineClosed(const TStamp &stamp) {
    std::fprintf(Out, " : %s\n>", stamp.Text.c_str());
    std::fflush(Out);
}

void TTranscriptOutput::End() {
    std::fputc('\n', Out);
    std::fflush(Out);
}
