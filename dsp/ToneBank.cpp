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

// acc[v] += x * the v-th quad of row, for every quad of the row.
[[gnu::always_inline]] inline void AddScaledRow(TQuad *acc, double x, const double *row) {
    for (int v = 0; v < Lanes / Width; ++v) {
        acc[v] = acc[v] + x * LoadQuad(row + Width * v);
    }
}

// The sixteen sums of a block over the table, one row of Lanes values per sample.
// Kept apart from the member: Clang 14 gives the clones' chooser a name of its own
// that callers in other files, seeing a plain declaration, would not find.
OMBREL_HOT_LOOP void SumLanes(const double *table, const std::int16_t *samples, double *lanes) {
    TQuad acc[Lanes / Width] = {};
    const double *row = table;
    for (int i = 0; i < BlockSamples; ++i, row += Lanes) {
        AddScaledRow(acc, samples[i] / FullScale, row);
    }
    std::memcpy(lanes, acc, Lanes * sizeof(double));
}

} // namespace

std::array<double, 8> ToneLevels(const TBlockToneSums &sums) {
    std::array<double, 8> levels;
    for (int t = 0; t < 8; ++t) {
        levels[t] = LevelOfSums(sums.S[t], sums.C[t], BlockSamples);
    }
    return levels;
}

const TToneBank &TToneBank::Shared() {
    static const TToneBank bank;
    return bank;
}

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

TBlockToneSums TToneBank::Sums(std::span<const std::int16_t, BlockSamples> samples) const {
    double lanes[Lanes];
    SumLanes(Table.data(), samples.data(), lanes);
    TBlockToneSums sums;
    std::copy(lanes, lanes + 8, sums.S.begin());
    std::copy(lanes + 8, lanes + 16, sums.C.begin());
    return sums;
}
