// ombrel-decode --measure: one tab-separated line per written key with the
// fields of its measurement, an empty field where nothing was measurable;
// written as soon as the key's tones have ended.
#pragma once

#include "dsp/Block.h"
#include "dsp/DecodingEngine.h"
#include "dsp/measure/KeyMeasure.h"

#include <cstdio>
#include <string>

// The table's header line, without the line break.
std::string MeasureHeader();
// A key's line of the table, without the line break.
std::string MeasureLine(const TKeyMeasurement &m);

class TMeasureOutput {
  public:
    // Writes to out.
    explicit TMeasureOutput(std::FILE *out) : Out(out) {}

    // Writes the header line.
    void Begin();
    // Takes the block just handed to the engine and what the engine did with it; writes the lines
    // of the keys that have ended.
    void Feed(const TBlockSamples &recorded, const TBlockReport &report);
    // True when no written key is still waiting for its tones to end.
    bool Settled() const { return Keys.Settled(); }

  private:
    std::FILE *Out;   // where the table goes
    TKeyMeasure Keys; // the written keys, followed and measured
};
