// ombrel-decode --trace: one tab-separated line per block (block, peak,
// detected, written, stamp), or in strict mode one per window (window, start,
// peak, detected, written, stamp); a blank shows as "_".
#pragma once

#include "cli/DecodeOutput.h"

#include <cstdio>

class TTraceOutput final : public TDecodeOutput {
  public:
    // Writes to out; one line per window when windows (strict mode), else one per block.
    TTraceOutput(std::FILE *out, bool windows) : Out(out), Windows(windows) {}

    // Writes the header line.
    void Begin() override;
    // Writes the block's line, or its windows' lines.
    void BlockDone(const TBlockDone &block) override;
    void End() override { std::fflush(Out); }

  private:
    std::FILE *Out; // where the trace goes
    bool Windows;   // the trace shows windows rather than blocks
};
