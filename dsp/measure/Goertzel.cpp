// One recurrence, on a double or on four at once: the many frequencies go
// through the samples side by side, four to a quad, up to sixteen at a time.
// Each sample's step waits on the one before, so up to four quads cost about
// what one does, while they all stay in registers; more would not.
#include "dsp/measure/Goertzel.h"

#include "dsp/Block.h"
#include "dsp/Quad.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int MostLanes = 16; // frequencies side by side in one pass

// Goertzel's recurrence for one frequency (or one per lane), c = 2 cos(2 pi hz / rate).
template <typename T> struct TGoertzel {
    T S1{}, S2{};

    [[gnu::always_inline]] inline void Step(double x, T c) {
        const T s = x + c * S1 - S2;
        S2 = S1;
        S1 = s;
    }
    [[gnu::always_inline]] inline T Power(T c) const { return S1 * S1 + S2 * S2 - c * S1 * S2; }
};

double Coefficient(double hz) { return 2.0 * std::cos(TwoPi * hz / BlockRate); }

// The powers of Quads * 4 frequencies of coefficients c over x.
template <int Quads>
[[gnu::always_inline]] inline void QuadPowers(const double *x, int length, const double *c,
                                              double *power) {
    TQuad cq[Quads];
    std::memcpy(cq, c, sizeof cq); // no LoadQuad here, see OMBREL_HOT_LOOP
    TGoertzel<TQuad> g[Quads];
    for (int n = 0; n < length; ++n) {
#pragma GCC unroll 4
        for (int q = 0; q < Quads; ++q) {
            g[q].Step(x[n], cq[q]);
        }
    }
    TQuad p[Quads];
    for (int q = 0; q < Quads; ++q) {
        p[q] = g[q].Power(cq[q]);
    }
    std::memcpy(power, p, sizeof p);
}

OMBREL_HOT_LOOP void EightPowers(const double *x, int length, const double *c, double *power) {
    QuadPowers<2>(x, length, c, power);
}

OMBREL_HOT_LOOP void SixteenPowers(const double *x, int length, const double *c, double *power) {
    QuadPowers<MostLanes / 4>(x, length, c, power);
}

} // namespace

double GoertzelPower(std::span<const double> x, double hz) {
    const double c = Coefficient(hz);
    TGoertzel<double> g;
    for (const double v : x) {
        g.Step(v, c);
    }
    return g.Power(c);
}

void GoertzelPowers(const double *x, int length, const double *hz, int count, double *power) {
    for (int first = 0; first < count; first += MostLanes) {
        const int lanes = std::min(MostLanes, count - first);
        double c[MostLanes] = {};
        for (int k = 0; k < lanes; ++k) {
            c[k] = Coefficient(hz[first + k]);
        }
        double lanePower[MostLanes];
        if (lanes <= 8) {
            EightPowers(x, length, c, lanePower);
        } else {
            SixteenPowers(x, length, c, lanePower);
        }
        std::copy_n(lanePower, lanes, power + first);
    }
}
