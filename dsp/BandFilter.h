// The block handler's FFT filter: the forward transform of a block, bins 44 to
// 1023 cleared, the inverse transform, the real part kept. It gives the same
// values as ForwardFFT and InverseFFT, but skips the work whose result is
// thrown away or known to be zero, and reuses the twiddles of the recurrence.
#pragma once

#include "dsp/Block.h"

#include <array>

using TBlockValues = std::array<double, BlockSamples>; // one block in double precision

// re[k], im[k] := bin k of ForwardFFT(x) for k = 0 .. TBandFilter::PassedBins - 1, the bins the
// filter passes; the rest of re and im is the transform's scratch.
void PassedSpectrum(const TBlockValues &x, TBlockValues &re, TBlockValues &im);

class TBandFilter {
  public:
    // Bins 0 to PassedBins - 1 pass, the rest of the spectrum (one-sided) is cleared.
    static constexpr int PassedBins = 44;

    // Builds the shared tables on first use.
    TBandFilter();
    // filtered := real part of InverseFFT(ForwardFFT(raw) with bins 44..1023 cleared).
    void Apply(const TBlockSamples &raw, TBlockValues &filtered);

  private:
    TBlockValues Re{}; // scratch: the transform's working arrays
    TBlockValues Im{};
};
