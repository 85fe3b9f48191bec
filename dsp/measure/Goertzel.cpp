// Twenty-four frequencies go through the samples at once, four to a quad.
#include "dsp/measure/Goertzel.h"

#include "dsp/Block.h"
#include "dsp/Quad.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int Lanes = 24;
constexpr int Quads = Lanes / 4;
constexpr double TwoPi = 6.283185307179586477;

OMBREL_HOT_LOOP void LanePowers(const double *x, int length, const double (&coefficient)[Lanes],
                                double (&power)[Lanes]) {
    TQuad c[Quads], s1[Quads] = {}, s2[Quads] = {};
    std::memcpy(c, coefficient, sizeof c); // no LoadQuad here, see OMBREL_HOT_LOOP
    for (int n = 0; n < length; ++n) {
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

} // namespace

double HannWindowed(const std::int16_t *x, std::size_t count, double *out) {
    // cos(2 pi (n + 0.5) / count) by turning a unit vector a step at a time, not a cosine each.
    const double step = TwoPi / static_cast<double>(count);
    const double turnCos = std::cos(step), turnSin = std::sin(step);
    double c = std::cos(0.5 * step), s = std::sin(0.5 * step), sum = 0.0;
    for (std::size_t n = 0; n < count; ++n) {
        const double w = 0.5 - 0.5 * c;
        out[n] = x[n] * w;
        sum += w;
        const double next = c * turnCos - s * turnSin;
        s = s * turnCos + c * turnSin;
        c = next;
    }
    return sum;
}

void GoertzelPowers(const double *x, int length, const double *hz, int count, double *power) {
    for (int first = 0; first < count; first += Lanes) {
        const int lanes = std::min(Lanes, count - first);
        double coefficient[Lanes] = {};
        for (int k = 0; k < lanes; ++k) {
            coefficient[k] = 2.0 * std::cos(TwoPi * hz[first + k] / BlockRate);
        }
        double lanePower[Lanes];
        LanePowers(x, length, coefficient, lanePower);
        std::copy_n(lanePower, lanes, power + first);
    }
}
