// The oracle for the engine's optimised FFT filter and tone correlations.
#include "tests/support/ReferenceChain.h"

#include "dsp/Fourier.h"
#include "dsp/ToneDetector.h"

#include <cmath>
#include <cstdlib>

// Filters a block, scales it to 16-bit samples and ranks eight tone levels to pick a character.
// The levels come from the previous block's samples, so each answer lags one call and the first
// call judges zeros.
std::array<double, BlockSamples> ReferenceFilter(const TBlockSamples &raw) {
    std::vector<double> re(BlockSamples), im(BlockSamples, 0.0);
    std::vector<double> specRe(BlockSamples), specIm(BlockSamples);
    for (int i = 0; i < BlockSamples; ++i) {
        re[i] = raw[i];
    }
    ForwardFFT(BlockSamples, re.data(), im.data(), specRe.data(), specIm.data());
    // Bins are 48000 / 1024 = 46.875 Hz apart, so the last one kept is 43, near 2016 Hz. The
    // mirrored upper half is cleared too.
    for (int k = 44; k < BlockSamples; ++k) {
        specRe[k] = 0.0;
        specIm[k] = 0.0;
    }
    InverseFFT(BlockSamples, specRe.data(), specIm.data(), re.data(), im.data());
    std::array<double, BlockSamples> filtered;
    std::copy(re.begin(), re.end(), filtered.begin());
    return filtered;
}

char TReferenceChain::ProcessBlock(const TBlockSamples &raw, bool agc) {
    const std::array<double, BlockSamples> filtered = ReferenceFilter(raw);
    double scale = 29000.0;
    if (agc) {
        // The floor keeps a silent block from dividing by zero.
        scale = 0.01;
        for (const double v : filtered) {
            scale = std::fabs(v) > scale ? std::fabs(v) : scale;
        }
    }
    Peak = -1;
    for (int i = 0; i < BlockSamples; ++i) {
        Previous[i] = Current[i];
        // With AGC a peak of 5800 becomes 29000 and a sample of 2900 becomes 14500. The mask wraps
        // instead of clipping: 40000 turns into -25536.
        const auto truncated = static_cast<long long>(filtered[i] / scale * 29000.0);
        Current[i] = static_cast<std::int16_t>(truncated & 0xFFFF);
        Peak = std::max(Peak, std::abs(static_cast<std::int32_t>(Current[i])));
    }
    std::array<double, 8> levels;
    for (int t = 0; t < 8; ++t) {
        levels[t] = ToneLevel(Previous.data(), BlockSamples, ToneFrequencies[t], 48000.0);
    }
    return BlockCharacter(RankTones(levels));
}
