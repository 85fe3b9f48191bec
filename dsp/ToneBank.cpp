// Eight correlations in one pass over the block: the sixteen running sums
// advance side by side, each in the order ToneSums adds its terms.
#include "dsp/ToneBank.h"

#include <cmath>

namespace {

constexpr int Lanes = 16;                                              // 8 sines, then 8 cosines
typedef double TPair __attribute__((vector_size(2 * sizeof(double)))); // two sums side by side

} // namespace

TToneBank::TToneBank() : Table(static_cast<std::size_t>(BlockSamples) * Lanes) {
    for (int t = 0; t < 8; ++t) {
        const double step = ToneStep(ToneFrequencies[t], BlockRate);
        for (int i = 0; i < BlockSamples; ++i) {
            const double angle = i * step;
            Table[i * Lanes + t] = std::sin(angle);
            Table[i * Lanes + 8 + t] = std::cos(angle);
        }
    }
}

TBlockToneSums TToneBank::Sums(const TBlockSamples &samples) const {
    TPair acc[Lanes / 2] = {};
    const double *row = Table.data();
    for (int i = 0; i < BlockSamples; ++i, row += Lanes) {
        const double x = samples[i] / FullScale;
        const TPair xx = {x, x};
        for (int v = 0; v < Lanes / 2; ++v) {
            TPair term;
            __builtin_memcpy(&term, row + 2 * v, sizeof term);
            acc[v] = acc[v] + xx * term;
        }
    }
    TBlockToneSums sums;
    for (int t = 0; t < 8; ++t) {
        sums.S[t] = acc[t / 2][t % 2];
        sums.C[t] = acc[4 + t / 2][t % 2];
    }
    return sums;
}
