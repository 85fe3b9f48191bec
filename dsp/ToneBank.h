// The correlation sums of all eight key tones over one block at once. Each
// tone's sines and cosines are the same every block, so they are worked out
// once; the sums come out exactly as ToneSums gives them.
#pragma once

#include "dsp/Block.h"
#include "dsp/ToneDetector.h"

#include <array>
#include <cstdint>
#include <vector>

// The correlation sums of the eight tones over one block, in table order.
struct TBlockToneSums {
    std::array<double, 8> S; // sums of x[i] sin(i step)
    std::array<double, 8> C; // sums of x[i] cos(i step)
};

class TToneBank {
  public:
    // Sine and cosine tables of the eight ToneFrequencies at BlockRate.
    TToneBank();
    // ToneSums of one block for each of the eight tones, in table order.
    TBlockToneSums Sums(const TBlockSamples &samples) const;

  private:
    std::vector<double> Table; // per sample: the 8 sines, then the 8 cosines
};
