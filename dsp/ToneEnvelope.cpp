// The phasor is turned by a rotation sample by sample and set afresh now and then
// so that its length stays 1; the three sums run in place.
#include "dsp/ToneEnvelope.h"

#include "dsp/Block.h"

#include <cmath>

namespace {

constexpr std::size_t RenormaliseEvery = 256; // samples between exact phasors
constexpr double TwoPi = 6.283185307179586477;

// x[i] := the sum of x[i .. i + length - 1], in place, for the first count - length + 1 values;
// returns that count.
std::size_t RunningSum(double *x, std::size_t count, std::size_t length) {
    double sum = 0.0;
    for (std::size_t k = 0; k < length; ++k) {
        sum += x[k];
    }
    const std::size_t out = count - length + 1;
    for (std::size_t i = 0; i < out; ++i) {
        const double first = x[i];
        x[i] = sum;
        if (i + length < count) {
            sum += x[i + length] - first;
        }
    }
    return out;
}

template <typename TSample>
std::size_t Envelope(const TSample *x, std::size_t count, double hz, std::size_t sumLength,
                     double *out, double *re, double *im) {
    if (count <= 3 * (sumLength - 1)) {
        return 0;
    }
    // The tone moved down to 0 Hz: x times e^(-i step n).
    const double step = TwoPi * hz / BlockRate;
    const double turnRe = std::cos(step), turnIm = -std::sin(step);
    double pRe = 1.0, pIm = 0.0;
    for (std::size_t n = 0; n < count; ++n) {
        if (n % RenormaliseEvery == 0) {
            const double angle = step * static_cast<double>(n);
            pRe = std::cos(angle);
            pIm = -std::sin(angle);
        }
        re[n] = x[n] * pRe;
        im[n] = x[n] * pIm;
        const double nextRe = pRe * turnRe - pIm * turnIm;
        pIm = pRe * turnIm + pIm * turnRe;
        pRe = nextRe;
    }
    std::size_t length = count;
    for (int pass = 0; pass < 3; ++pass) {
        RunningSum(re, length, sumLength);
        length = RunningSum(im, length, sumLength);
    }
    const double sums = static_cast<double>(sumLength);
    const double scale = 2.0 / (sums * sums * sums);
    for (std::size_t i = 0; i < length; ++i) {
        out[i] = std::sqrt(re[i] * re[i] + im[i] * im[i]) * scale;
    }
    return length;
}

} // namespace

std::size_t ToneEnvelope(const std::int16_t *x, std::size_t count, double hz, std::size_t sumLength,
                         double *out, double *re, double *im) {
    return Envelope(x, count, hz, sumLength, out, re, im);
}

std::size_t ToneEnvelope(const double *x, std::size_t count, double hz, std::size_t sumLength,
                         double *out, double *re, double *im) {
    return Envelope(x, count, hz, sumLength, out, re, im);
}
