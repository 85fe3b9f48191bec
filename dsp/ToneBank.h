// The correlation sums of all eight key tones over one block at once. Each
// tone's sines and cosines are the same every block, so they are worked out
// once; the sums come out exactly as ToneSums gives them.
#pragma once

#include "dsp/Block.h"
#include "dsp/ToneDetector.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

// The correlation sums of the eight tones over one block, in table order.
struct TBlockToneSums {
    std::array<double, 8> S; // sums of x[i] sin(i step)
    std::array<double, 8> C; // sums of x[i] cos(i step)
};

// The levels of the eight tones from their sums over one block, as the detector ranks them.
std::array<double, 8> ToneLevels(const TBlockToneSums &sums);

class TToneBank {
  public:
    // The one bank every engine uses: its tables are the same for all, built on first use.
    static const TToneBank &Shared();

    // Sine and cosine tables of the eight ToneFrequencies at BlockRate.
    TToneBank();
    // ToneSums of one block for each of the eight tones, in table order.
    TBlockToneSums Sums(std::span<const std::int16_t, BlockSamples> samples) const;

  private:
    std::vector<double> Table; // per sample: the 8 sines, then the 8 cosines
};
