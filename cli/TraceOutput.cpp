// The trace of ombrel-decode, flushed a block at a time.
#include "cli/TraceOutput.h"

#include <cinttypes>

namespace {

// A character of the trace: a blank shows as "_", so that every field has one.
char Shown(char c) { return c == ' ' ? '_' : c; }

} // namespace

void TTraceOutput::Begin() {
    std::fputs(Windows ? "window\tstart\tpeak\tdetected\twritten\tstamp\n"
                       : "block\tpeak\tdetected\twritten\tstamp\n",
               Out);
    std::fflush(Out);
}

void TTraceOutput::BlockDone(const TBlockDone &block) {
    const TBlockReport &r = block.Report;
    if (Windows) {
        for (int w = 0; w < r.WindowCount; ++w) {
            const TWindowReport &window = r.Windows[w];
            std::fprintf(Out, "%" PRId64 "\t%" PRId64 "\t%" PRId32 "\t%c\t%c\t%d\n",
                         window.Start / (BlockSamples / 2), window.Start, window.Peak,
                         Shown(window.Detected), Shown(window.Written), window.Stamped ? 1 : 0);
        }
    } else {
        std::fprintf(Out, "%" PRId64 "\t%" PRId32 "\t%c\t%c\t%d\n", block.Index, r.Peak,
                     Shown(r.Detected), Shown(r.Written), r.Stamped ? 1 : 0);
    }
    std::fflush(Out);
}
