// The block handler's own arithmetic: the FFT filter, the scaling by the AGC
// switch (never by less than its floor) and the truncation of every processed
// value to a 16-bit sample.
#pragma once

#include "dsp/BandFilter.h"
#include "dsp/Block.h"

#include <cstdint>

constexpr double AgcFloor = 0.01; // the automatic scale never goes below this

// Truncates toward zero and keeps the low 16 bits, as a 16-bit register store would.
std::int16_t TruncateToSample(double v);
// Scales a filtered block as the AGC switch says into out; returns the largest magnitude.
std::int32_t ScaleBlock(const TBlockValues &filtered, bool agc, TBlockSamples &out);

// Recorded samples filtered and scaled, with the filter's scratch.
class TBlockHandler {
  public:
    // out := raw filtered and scaled as agc says; returns the largest magnitude, the peak.
    std::int32_t Process(const TBlockSamples &raw, bool agc, TBlockSamples &out);

  private:
    TBandFilter Filter;      // the FFT filter with its scratch arrays
    TBlockValues Filtered{}; // scratch of one block: the filtered signal
};
