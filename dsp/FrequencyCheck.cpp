// Eleven Goertzel filters a percent apart around each key tone on a Hann-windowed
// 2048-sample span; the tone's deviation is the strongest filter refined by a
// parabola through the logarithms of its power and its neighbours'.
#include "dsp/FrequencyCheck.h"

#include "dsp/Block.h"
#include "dsp/Quad.h"
#include "dsp/ToneDetector.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace {

constexpr int Filters = 2 * DeviationSteps + 1; // filters per tone
constexpr int Lanes = 24;                       // both tones' filters, padded to whole quads
constexpr int Quads = Lanes / 4;
constexpr double TwoPi = 6.283185307179586477;
constexpr double TinyPower = 1e-300; // keeps the logarithm finite on silence

// The periodic Hann window of the span, divided by FullScale.
const std::array<double, CheckedSamples> &Window() {
    static const auto window = [] {
        std::array<double, CheckedSamples> w;
        for (int n = 0; n < CheckedSamples; ++n) {
            w[n] = (0.5 - 0.5 * std::cos(TwoPi * n / CheckedSamples)) / FullScale;
        }
        return w;
    }();
    return window;
}

double FilterFrequency(double f0, int j) { return f0 * (1.0 + j / 100.0); }

// |sum of x[n] e^(-i 2 pi f n / rate)|^2 of every lane's frequency, all lanes side by side.
OMBREL_HOT_LOOP void GoertzelPowers(const double *x, const double (&coefficient)[Lanes],
                                    double (&power)[Lanes]) {
    TQuad c[Quads], s1[Quads] = {}, s2[Quads] = {};
    std::memcpy(c, coefficient, sizeof c); // no LoadQuad here, see OMBREL_HOT_LOOP
    for (int n = 0; n < CheckedSamples; ++n) {
        for (int q = 0; q < Quads; ++q) {
            const TQuad s = x[n] + c[q] * s1[q] - s2[q];
            s2[q] = s1[q];
            s1[q] = s;
        }
    }
    TQuad p[Quads];
    for (int q = 0; q < Quads; ++q) {
        p[q] = s1[q] * s1[q] + s2[q] * s2[q] - c[q] * s1[q] * s2[q];
    }
    std::memcpy(power, p, sizeof p);
}

// The deviation from eleven powers at -5..+5 %, or nullopt when the largest is at an end.
std::optional<double> DeviationOfPowers(const double *p) {
    int best = 0;
    for (int j = 1; j < Filters; ++j) {
        if (p[j] > p[best]) {
            best = j;
        }
    }
    if (best == 0 || best == Filters - 1) {
        return std::nullopt;
    }
    const double below = std::log(std::max(p[best - 1], TinyPower));
    const double at = std::log(std::max(p[best], TinyPower));
    const double above = std::log(std::max(p[best + 1], TinyPower));
    const double curvature = below - 2.0 * at + above;
    const double offset = curvature < 0.0 ? 0.5 * (below - above) / curvature : 0.0;
    return best - DeviationSteps + offset;
}

void FillCoefficients(double f0, double *coefficient) {
    for (int j = 0; j < Filters; ++j) {
        coefficient[j] =
            2.0 * std::cos(TwoPi * FilterFrequency(f0, j - DeviationSteps) / BlockRate);
    }
}

bool Refused(const std::optional<double> &deviation) {
    return !deviation || std::fabs(*deviation) > AllowedDeviation;
}

} // namespace

std::optional<double> ToneDeviation(const double *windowed, double f0) {
    double coefficient[Lanes] = {};
    FillCoefficients(f0, coefficient);
    double power[Lanes];
    GoertzelPowers(windowed, coefficient, power);
    return DeviationOfPowers(power);
}

bool FrequencyCheckRejects(const std::int16_t *earlier, const std::int16_t *later, int lowIndex,
                           int highIndex) {
    const auto &w = Window();
    std::array<double, CheckedSamples> x;
    for (int n = 0; n < BlockSamples; ++n) {
        x[n] = earlier[n] * w[n];
        x[BlockSamples + n] = later[n] * w[BlockSamples + n];
    }
    double coefficient[Lanes] = {};
    FillCoefficients(ToneFrequencies[lowIndex], coefficient);
    FillCoefficients(ToneFrequencies[highIndex], coefficient + Filters);
    double power[Lanes];
    GoertzelPowers(x.data(), coefficient, power);
    return Refused(DeviationOfPowers(power)) || Refused(DeviationOfPowers(power + Filters));
}
