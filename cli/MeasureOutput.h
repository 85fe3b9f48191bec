// ombrel-decode --measure: one tab-separated line per written key with the
// fields of its measurement, an empty field where nothing was measurable;
// written as soon as the key's tones have ended.
#pragma once

#include "cli/DecodeOutput.h"
#include "cli/OutputText.h"

#include "dsp/measure/KeyMeasure.h"

#include <string>

// The table's header line, without the line break.
std::string MeasureHeader();
// A key's line of the table, without the line break.
std::string MeasureLine(const TKeyMeasurement &m);

class TMeasureOutput final : public TDecodeOutput {
  public:
    // Writes to out, each line labelled.
    TMeasureOutput(TOutputText &out, const TInputLabel &label) : Out(out, label) {}

    bool MeasuresKeys() const override { return true; }
    // Writes the header line.
    void Begin() override;
    // Writes the key's line.
    void KeyMeasured(const TKeyMeasurement &measured) override;
    // Flushes the lines of the block's keys.
    void BlockDone(const TBlockDone &) override { Out.Flush(); }
    void End() override { Out.Flush(); }

  private:
    TLabelledText Out; // where the table goes
};
