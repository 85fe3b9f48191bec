// ombrel-decode --trace: one tab-separated line per block (block, peak,
// detected, written, stamp), or in strict mode one per window (window, start,
// peak, detected, written, stamp); a blank shows as "_".
#pragma once

#include "cli/DecodeOutput.h"
#include "cli/OutputText.h"

class TTraceOutput final : public TDecodeOutput {
  public:
    // Writes to out, each line labelled; one line per window when windows (strict mode), else
    // one per block.
    TTraceOutput(TOutputText &out, const TInputLabel &label, bool windows)
        : Out(out, label), Windows(windows) {}

    // Writes the header line.
    void Begin() override;
    // Writes the block's line, or its windows' lines.
    void BlockDone(const TBlockDone &block) override;
    void End() override { Out.Flush(); }

  private:
    TLabelledText Out; // where the trace goes
    bool Windows;      // the trace shows windows rather than blocks
};
