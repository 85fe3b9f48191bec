// Eight correlations in one pass over the block: the sixteen running sums
// advance side by side, each in the order ToneSums adds its terms.
#include "dsp/ToneBank.h"

#include "dsp/Quad.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int Lanes = 16; // 8 sines, then 8 cosines
constexpr int Width = 4;  // sums advanced side by side in one vector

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

OMBREL_HOT_LOOP TBlockToneSums TToneBank::Sums(const TBlockSamples &samples) const {
    TQuad acc[Lanes / Width] = {};
    const double *row = Table.data();
    for (int i = 0; i < BlockSamples; ++i, row += Lanes) {
        const double x = samples[i] / FullScale;
        for (int v = 0; v < Lanes / Width; ++v) {
            acc[v] = acc[v] + x * LoadQuad(row + Width * v);
        }
    }
    double lanes[Lanes];
    std::memcpy(lanes, acc, sizeof lanes);
    TBlockToneSums sums;
    std::copy(lanes, lanes + 8, sums.S.begin());
    std::copy(lanes + 8, lanes + 16, sums.C.begin());
    return sums;
}
