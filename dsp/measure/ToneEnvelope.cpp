// The tones of one pass sit side by side in work, each sample's real and imaginary
// parts together, so that every step of the sums moves all of them at once. The
// phasor is turned by a rotation sample by sample and set afresh every 256 samples
// so that its length stays 1; those stretches are turned four at a time.
#include "dsp/measure/ToneEnvelope.h"

#include "dsp/Block.h"
#include "dsp/Quad.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

constexpr std::size_t RenormaliseEvery = 256; // samples between exact phasors

// Both parts of every tone of one sample: Lanes doubles (GCC drops the attribute on an alias
// template, hence the member).
template <int Lanes> struct TRowOf {
    typedef double T __attribute__((vector_size(Lanes * sizeof(double))));
};
template <int Lanes> using TRow = typename TRowOf<Lanes>::T;
static_assert(sizeof(TRow<4>) == 4 * sizeof(double));

template <int Lanes> [[gnu::always_inline]] inline TRow<Lanes> LoadRow(const double *p) {
    TRow<Lanes> v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <int Lanes> [[gnu::always_inline]] inline void StoreRow(double *p, TRow<Lanes> v) {
    std::memcpy(p, &v, sizeof v);
}

// work[n Lanes + 2 t], work[n Lanes + 2 t + 1] := x[n] e^(-i step[t] n): the tones moved down to
// 0 Hz. A row of phasors, both parts of each tone's, turns at once; four stretches of
// RenormaliseEvery samples turn together, each from its exact phasors. Every value is the one a
// single phasor turned through the samples gives.
template <int Lanes, typename TSample>
[[gnu::always_inline]] inline void Demodulate(const TSample *x, std::size_t count,
                                              const double *step, double *work) {
    constexpr std::size_t Together = 4;
    // A phasor (re, im) turned: (re turnRe - im turnIm, im turnRe + re turnIm).
    double re[Lanes], im[Lanes];
    for (int t = 0; t < Lanes / 2; ++t) {
        re[2 * t] = re[2 * t + 1] = std::cos(step[t]);
        im[2 * t + 1] = -std::sin(step[t]);
        im[2 * t] = -im[2 * t + 1];
    }
    const TRow<Lanes> turnRe = LoadRow<Lanes>(re), turnIm = LoadRow<Lanes>(im);
    const auto swapped = [](TRow<Lanes> p) __attribute__((always_inline)) {
        TRow<Lanes> q;
        for (int l = 0; l < Lanes; l += 2) {
            q[l] = p[l + 1];
            q[l + 1] = p[l];
        }
        return q;
    };
    for (std::size_t first = 0; first < count; first += Together * RenormaliseEvery) {
        TRow<Lanes> p[Together];
        for (std::size_t s = 0; s < Together; ++s) {
            double exact[Lanes] = {}; // none where the stretch lies past the samples
            for (int t = 0; t < Lanes / 2 && first + s * RenormaliseEvery < count; ++t) {
                const double angle = step[t] * static_cast<double>(first + s * RenormaliseEvery);
                exact[2 * t] = std::cos(angle);
                exact[2 * t + 1] = -std::sin(angle);
            }
            p[s] = LoadRow<Lanes>(exact);
        }
        for (std::size_t j = 0; j < RenormaliseEvery; ++j) {
#pragma GCC unroll 4
            for (std::size_t s = 0; s < Together; ++s) {
                const std::size_t n = first + s * RenormaliseEvery + j;
                if (n < count) {
                    StoreRow<Lanes>(work + n * Lanes, p[s] * static_cast<double>(x[n]));
                }
                p[s] = p[s] * turnRe + swapped(p[s]) * turnIm;
            }
        }
    }
}

// Three running sums of length values over the rows of b, in place: row i := the sum of rows
// i .. i + length - 1 of the previous sum, three times over, for the first count - 3 (length - 1)
// rows; returns that count. The three run side by side, each a length behind the one before and
// taking the row the one before just gave; each adds and takes away the same values in the same
// order as when run one after another.
template <int Lanes>
[[gnu::always_inline]] inline std::size_t ThreeSums(double *b, std::size_t count,
                                                    std::size_t length) {
    using TValue = TRow<Lanes>;
    const auto at = [&](std::size_t i) __attribute__((always_inline)) { return b + i * Lanes; };
    TValue sum1 = {}, sum2 = {}, sum3 = {};
    // Row j of the second sum, y, is done: it enters the third.
    const auto third = [&](std::size_t j, TValue y) __attribute__((always_inline)) {
        if (j < length) {
            sum3 += y;
            return;
        }
        const std::size_t m = j - length;
        const TValue first = LoadRow<Lanes>(at(m));
        StoreRow<Lanes>(at(m), sum3);
        sum3 += y - first;
    };
    // Row i of the first sum, y, is done: it enters the second.
    const auto second = [&](std::size_t i, TValue y) __attribute__((always_inline)) {
        if (i < length) {
            sum2 += y;
            return;
        }
        const std::size_t j = i - length;
        const TValue first = LoadRow<Lanes>(at(j));
        const TValue done = sum2;
        StoreRow<Lanes>(at(j), done);
        sum2 += y - first;
        third(j, done);
    };
    // Row i of the first sum is done, and row i + length of b enters it.
    const auto step = [&](std::size_t i) __attribute__((always_inline)) {
        const TValue first = LoadRow<Lanes>(at(i));
        const TValue done = sum1;
        StoreRow<Lanes>(at(i), done);
        sum1 += LoadRow<Lanes>(at(i + length)) - first;
        return done;
    };
    for (std::size_t k = 0; k < length; ++k) {
        sum1 += LoadRow<Lanes>(at(k));
    }
    const std::size_t filled = std::min(count, 3 * length); // from here on every sum is full
    for (std::size_t k = length; k < filled; ++k) {
        second(k - length, step(k - length));
    }
    for (std::size_t i = filled - length; i + length < count; ++i) {
        const TValue y1 = step(i);
        const std::size_t j = i - length, m = j - length;
        const TValue first2 = LoadRow<Lanes>(at(j)), y2 = sum2;
        StoreRow<Lanes>(at(j), y2);
        sum2 += y1 - first2;
        const TValue first3 = LoadRow<Lanes>(at(m));
        StoreRow<Lanes>(at(m), sum3);
        sum3 += y2 - first3;
    }
    // Each sum's last row takes nothing away.
    const std::size_t rows1 = count - length + 1, rows2 = rows1 - length + 1;
    StoreRow<Lanes>(at(rows1 - 1), sum1);
    second(rows1 - 1, sum1);
    StoreRow<Lanes>(at(rows2 - 1), sum2);
    third(rows2 - 1, sum2);
    const std::size_t rows3 = rows2 - length + 1;
    StoreRow<Lanes>(at(rows3 - 1), sum3);
    return rows3;
}

template <int Lanes, typename TSample>
[[gnu::always_inline]] inline std::size_t
Sums(const TSample *x, std::size_t count, const double *hz, std::size_t sumLength, double *work) {
    if (count <= 3 * (sumLength - 1)) {
        return 0;
    }
    double step[Lanes / 2];
    for (int t = 0; t < Lanes / 2; ++t) {
        step[t] = TwoPi * hz[t] / BlockRate;
    }
    Demodulate<Lanes>(x, count, step, work);
    return ThreeSums<Lanes>(work, count, sumLength);
}

template <int Lanes>
[[gnu::always_inline]] inline void Amplitudes(const double *work, std::size_t sumLength,
                                              std::size_t from, std::size_t to,
                                              double *const *out) {
    const double sums = static_cast<double>(sumLength);
    const double scale = 2.0 / (sums * sums * sums);
    double *tone[Lanes / 2];
    std::copy_n(out, Lanes / 2, tone);
    // Eight values of work at a time: two points of two tones or four of one, whose real and
    // imaginary parts are taken apart so that four square roots go at once.
    constexpr std::size_t Points = 8 / Lanes;
    std::size_t i = from;
    for (; i + Points <= to; i += Points) {
        const TQuad a = LoadQuad(work + i * Lanes), b = LoadQuad(work + i * Lanes + 4);
        const TQuad a2 = a * a, b2 = b * b;
        // The squares of the real parts plus those of the imaginary parts, lane by lane (values
        // 0 to 3 of a2, 4 to 7 of b2): two tones' points interleave, one tone's follow each other.
        TQuad power;
        if constexpr (Lanes == 4) {
            power = __builtin_shufflevector(a2, b2, 0, 4, 2, 6) +
                    __builtin_shufflevector(a2, b2, 1, 5, 3, 7);
        } else {
            power = __builtin_shufflevector(a2, b2, 0, 2, 4, 6) +
                    __builtin_shufflevector(a2, b2, 1, 3, 5, 7);
        }
        TQuad root;
        for (int l = 0; l < 4; ++l) {
            root[l] = std::sqrt(power[l]);
        }
        root = root * scale;
        for (int l = 0; l < 4; ++l) {
            tone[l / Points][i + l % Points] = root[l];
        }
    }
    for (; i < to; ++i) {
        for (int t = 0; t < Lanes / 2; ++t) {
            const double re = work[i * Lanes + 2 * t], im = work[i * Lanes + 2 * t + 1];
            tone[t][i] = std::sqrt(re * re + im * im) * scale;
        }
    }
}

OMBREL_HOT_LOOP
std::size_t OneToneSums(const std::int16_t *x, std::size_t count, const double *hz,
                        std::size_t sumLength, double *work) {
    return Sums<2>(x, count, hz, sumLength, work);
}

OMBREL_HOT_LOOP
std::size_t TwoToneSums(const std::int16_t *x, std::size_t count, const double *hz,
                        std::size_t sumLength, double *work) {
    return Sums<4>(x, count, hz, sumLength, work);
}

OMBREL_HOT_LOOP
std::size_t OneToneSums(const double *x, std::size_t count, const double *hz, std::size_t sumLength,
                        double *work) {
    return Sums<2>(x, count, hz, sumLength, work);
}

OMBREL_HOT_LOOP
std::size_t TwoToneSums(const double *x, std::size_t count, const double *hz, std::size_t sumLength,
                        double *work) {
    return Sums<4>(x, count, hz, sumLength, work);
}

OMBREL_HOT_LOOP
void OneToneAmplitudes(const double *work, std::size_t sumLength, std::size_t from, std::size_t to,
                       double *const *out) {
    Amplitudes<2>(work, sumLength, from, to, out);
}

OMBREL_HOT_LOOP
void TwoToneAmplitudes(const double *work, std::size_t sumLength, std::size_t from, std::size_t to,
                       double *const *out) {
    Amplitudes<4>(work, sumLength, from, to, out);
}

} // namespace

std::size_t ToneSums(const std::int16_t *x, std::size_t count, std::span<const double> hz,
                     std::size_t sumLength, double *work) {
    return hz.size() == 1 ? OneToneSums(x, count, hz.data(), sumLength, work)
                          : TwoToneSums(x, count, hz.data(), sumLength, work);
}

std::size_t ToneSums(const double *x, std::size_t count, std::span<const double> hz,
                     std::size_t sumLength, double *work) {
    return hz.size() == 1 ? OneToneSums(x, count, hz.data(), sumLength, work)
                          : TwoToneSums(x, count, hz.data(), sumLength, work);
}

void ToneAmplitudes(const double *work, std::size_t tones, std::size_t sumLength, std::size_t from,
                    std::size_t to, double *const *out) {
    if (tones == 1) {
        OneToneAmplitudes(work, sumLength, from, to, out);
    } else {
        TwoToneAmplitudes(work, sumLength, from, to, out);
    }
}
