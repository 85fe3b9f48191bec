// Tables for a fixed-size FFT and the butterflies that use them.
#include "dsp/FourierPlan.h"

#include "dsp/Fourier.h"

namespace {

constexpr double TwoPi = 6.283185307179586;

} // namespace

TFourierPlan::TFourierPlan(std::uint16_t numSamples) : Size(numSamples) {
    if (!IsPowerOf2(numSamples)) {
        // Let the transform itself report the bad size, with its own message.
        double none = 0;
        // FourierCore tests the size before it touches any array, so one double can stand in for
        // all four pointers; the call does not return.
        FourierCore(TwoPi, numSamples, &none, &none, &none, &none);
    }
    const std::uint16_t bits = Log2Bits(numSamples);
    Reversed.resize(Size);
    for (std::uint32_t i = 0; i < Size; ++i) {
        // Every index is below 32768 at the largest size, so the reversed values fit the 16-bit
        // table.
        Reversed[i] = BitReverse(static_cast<std::uint16_t>(i), bits);
    }
    for (TTwiddles *twiddles : {&ForwardTwiddles, &InverseTwiddles}) {
        const double angle = twiddles == &ForwardTwiddles ? TwoPi : -TwoPi;
        // The stages need 1 + 2 + 4 + ... + Size/2 = Size - 1 entries together, so the last
        // element stays unused.
        twiddles->Re.resize(Size);
        twiddles->Im.resize(Size);
        for (std::uint32_t halfSize = 1; halfSize < Size; halfSize *= 2) {
            // StageStep takes the full butterfly size, hence twice the half size. Starting from
            // (1, 0) and advancing in the same order as FourierCore keeps the stored factors
            // identical to its own.
            const TTwiddleStep step = StageStep(angle, 2 * halfSize);
            double wr = 1.0;
            double wi = 0.0;
            for (std::uint32_t m = 0; m < halfSize; ++m) {
                // The stages lie end to end: for 8 points, half sizes 1, 2 and 4 start at offsets
                // 0, 1 and 3.
                twiddles->Re[halfSize - 1 + m] = wr;
                twiddles->Im[halfSize - 1 + m] = wi;
                AdvanceTwiddle(step, wr, wi);
            }
        }
    }
}

void TFourierPlan::Transform(const TTwiddles &twiddles, const double *inRe, const double *inIm,
                             double *outRe, double *outIm) const {
    for (std::uint32_t i = 0; i < Size; ++i) {
        // As in FourierCore, input and output must be separate arrays, since samples are scattered
        // before all are read.
        outRe[Reversed[i]] = inRe[i];
        outIm[Reversed[i]] = inIm[i];
    }
    for (std::uint32_t halfSize = 1; halfSize < Size; halfSize *= 2) {
        // One row of factors serves every group of the stage, so the pointers are set once here,
        // by the layout the constructor filled.
        const double *twr = twiddles.Re.data() + halfSize - 1;
        const double *twi = twiddles.Im.data() + halfSize - 1;
        for (std::uint32_t start = 0; start < Size; start += 2 * halfSize) {
            double *re = outRe + start;
            double *im = outIm + start;
            for (std::uint32_t m = 0; m < halfSize; ++m) {
                const double wr = twr[m];
                const double wi = twi[m];
                const double tr = wr * re[m + halfSize] - wi * im[m + halfSize];
                const double ti = wr * im[m + halfSize] + wi * re[m + halfSize];
                // The upper half is written before the lower, while re[m] and im[m] still hold
                // their old values.
                re[m + halfSize] = re[m] - tr;
                im[m + halfSize] = im[m] - ti;
                re[m] = re[m] + tr;
                im[m] = im[m] + ti;
            }
        }
    }
}

void TFourierPlan::Forward(const double *inRe, const double *inIm, double *outRe,
                           double *outIm) const {
    Transform(ForwardTwiddles, inRe, inIm, outRe, outIm);
}

void TFourierPlan::Inverse(const double *inRe, const double *inIm, double *outRe,
                           double *outIm) const {
    Transform(InverseTwiddles, inRe, inIm, outRe, outIm);
    // Transform leaves both directions unscaled, so only the inverse divides, as InverseFFT does.
    for (std::uint32_t i = 0; i < Size; ++i) {
        outRe[i] /= Size;
        outIm[i] /= Size;
    }
}
