// The trace of ombrel-decode, flushed a block at a time.
#include "cli/TraceOutput.h"

#include <cinttypes>
#include <cstdio>

namespace {

// A character of the trace: a blank shows as "_", so that every field has one.
char Shown(char c) { return c == ' ' ? '_' : c; }

} // namespace

void TTraceOutput::Begin() {
    Out.Write(Windows ? "window\tstart\tpeak\tdetected\twritten\tstamp\n"
                      : "block\tpeak\tdetected\twritten\tstamp\n");
    Out.Flush();
}

void TTraceOutput::BlockDone(const TBlockDone &block) {
    const TBlockReport &r = block.Report;
    char line[128];
    if (Windows) {
        for (int w = 0; w < r.WindowCount; ++w) {
            const TWindowReport &window = r.Windows[w];
            std::snprintf(line, sizeof line, "%" PRId64 "\t%" PRId64 "\t%" PRId32 "\t%c\t%c\t%d\n",
                          window.Start / (BlockSamples / 2), window.Start, window.Peak,
                          Shown(window.Detected), Shown(window.Written), window.Stamped ? 1 : 0);
            Out.Write(line);
        }
    } else {
        std::snprintf(line, sizeof line, "%" PRId64 "\t%" PRId32 "\t%c\t%c\t%d\n", block.Index,
                      r.Peak, Shown(r.Detected), Shown(r.Written), r.Stamped ? 1 : 0);
        Out.Write(line);
    }
    Out.Flush();
}
