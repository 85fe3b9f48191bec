// Eight Goertzel filters at the keypad frequencies, side by side over the
// windowed samples, and the comparison of each key tone with its group.
#include "dsp/strict/ToneGroups.h"

#include "dsp/Block.h"
#include "dsp/ToneDetector.h"

#include <cmath>

namespace {

constexpr double TwoPi = 6.283185307179586477;
constexpr double StandOut = 3.1622776601683795;        // 10^0.5: 10 dB in amplitude
constexpr double WeakestColumn = 0.25118864315095801;  // 10^-0.6: 12 dB below the row tone
constexpr double StrongestColumn = 2.5118864315095801; // 10^0.4: 8 dB above it

struct TCoefficients {
    std::array<double, 8> Value; // 2 cos(2 pi f / rate) of each keypad tone
    TCoefficients() {
        for (int t = 0; t < 8; ++t) {
            Value[t] = 2.0 * std::cos(TwoPi * ToneFrequencies[t] / BlockRate);
        }
    }
};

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
    static const TCoefficients c;
    std::array<double, 8> s1{}, s2{};
    for (int n = 0; n < BlockSamples; ++n) {
        for (int t = 0; t < 8; ++t) {
            const double s = windowed[n] + c.Value[t] * s1[t] - s2[t];
            s2[t] = s1[t];
            s1[t] = s;
        }
    }
    std::array<double, 8> power;
    for (int t = 0; t < 8; ++t) {
        power[t] = s1[t] * s1[t] + s2[t] * s2[t] - c.Value[t] * s1[t] * s2[t];
    }
    return power;
}

bool RivalInGroups(const std::array<double, 8> &powers, int lowIndex, int highIndex,
                   double margin) {
    for (int t = 0; t < 8; ++t) {
        const int own = t < 4 ? lowIndex : highIndex;
        if (t != own && powers[t] >= margin * powers[own]) {
            return true;
        }
    }
    return false;
}
