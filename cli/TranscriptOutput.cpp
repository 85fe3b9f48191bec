// The transcript of ombrel-decode, written and flushed piece by piece.
#include "cli/TranscriptOutput.h"

void TTranscriptOutput::Begin() {
    Out.Write(">");
    Out.Flush();
}

void TTranscriptOutput::KeyWritten(char key, const TStamp &) {
    Out.Write(std::string_view(&key, 1));
    Out.Flush();
}

void TTranscriptOutput::LineClosed(const TStamp &stamp) {
    Out.Write(" : " + stamp.Text + "\n>");
    Out.Flush();
}

void TTranscriptOutput::End() {
    Out.Write("\n");
    Out.Flush();
}
