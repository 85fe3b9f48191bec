// Eight Goertzel filters at the keypad frequencies over the windowed samples,
// and the comparison of each key tone with its group.
#include "dsp/strict/ToneGroups.h"

#include "dsp/Block.h"
#include "dsp/ToneDetector.h"
#include "dsp/measure/Goertzel.h"

namespace {

constexpr double StandOut = 3.1622776601683795;        // 10^0.5: 10 dB in amplitude
constexpr double WeakestColumn = 0.25118864315095801;  // 10^-0.6: 12 dB below the row tone
constexpr double StrongestColumn = 3.1622776601683795; // 10^0.5: 10 dB above it

} // namespace

char KeyByGroups(const std::array<double, 8> &levels) {
    int row = 0, column = 4;
    for (int t = 1; t < 4; ++t) {
        row = levels[t] > levels[row] ? t : row;
    }
    for (int t = 5; t < 8; ++t) {
        column = levels[t] > levels[column] ? t : column;
    }
    if (!TwistAccepted(levels[row], levels[column])) {
        return ' ';
    }
    for (int t = 0; t < 8; ++t) {
        const int own = t < 4 ? row : column;
        if (t != own && StandOut * levels[t] > levels[own]) {
            return ' ';
        }
    }
    return KeyTable[row * 8 + column];
}

bool TwistAccepted(double row, double column) {
    const double twist = column / row;
    return row > 0 && twist >= WeakestColumn && twist <= StrongestColumn;
}

std::array<double, 8> GroupPowers(const double *windowed) {
    std::array<double, 8> power;
    GoertzelPowers(windowed, BlockSamples, ToneFrequencies.data(), 8, power.data());
    return power;
}

bool RivalInGroups(const std::array<double, 8> &powers, char key, double margin) {
    const auto [low, high] = KeyToneIndices(key);
    for (int t = 0; t < 8; ++t) {
        const int own = t < 4 ? low : high;
        if (t != own && powers[t] >= margin * powers[own]) {
            return true;
        }
    }
    return false;
}
