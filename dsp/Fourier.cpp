// Iterative decimation-in-time FFT: a bit-reversed copy, then butterfly stages
// whose twiddle factors come from a recurrence with two sines per stage.
#include "dsp/Fourier.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// A bad size is a programming error with no way back: say so and stop at once.
[[noreturn]] void SizeFailure(std::uint16_t numSamples) {
    std::printf(
        "Error in procedure Fourier:  NumSamples=%u is not a positive integer power of 2.\n",
        static_cast<unsigned>(numSamples));
    // _Exit need not flush stdio buffers, so without this flush the message could be lost.
    std::fflush(stdout);
    std::_Exit(1);
}

} // namespace

bool IsPowerOf2(std::uint16_t x) {
    // The counter is 32 bits wide so that doubling 32768 gives 65536 and ends the loop; in 16 bits
    // it would wrap to 0 and never end.
    for (std::uint32_t power = 2; power <= 32768; power *= 2) {
        if (x == power) {
            return true;
        }
    }
    return false;
}

// For a power of two the lowest set bit is the only one, so its position is the logarithm: 1024
// gives 10.
std::uint16_t Log2Bits(std::uint16_t x) {
    for (std::uint16_t bit = 0; bit < 16; ++bit) {
        if ((x >> bit) & 1u) {
            return bit;
        }
    }
    return 0;
}

std::uint16_t BitReverse(std::uint16_t index, std::uint16_t bits) {
    std::uint32_t result = 0;
    for (std::uint16_t i = 0; i < bits; ++i) {
        // Bits leave index lowest first and enter result from the right: index 3 with 3 bits goes
        // 1, 3, 6, that is 011 becomes 110.
        result = result * 2 + (index % 2);
        index /= 2;
    }
    return static_cast<std::uint16_t>(result);
}

TTwiddleStep StageStep(double angle, std::uint32_t size) {
    const double delta = angle / size;
    // The half-angle sine gives 1 - cos(delta) without subtracting two nearly equal numbers, which
    // would lose digits at the small angles of large stages.
    const double s = std::sin(0.5 * delta);
    return {2.0 * s * s, std::sin(delta)};
}

void FourierCore(double angle, std::uint16_t numSamples, const double *inRe, const double *inIm,
                 double *outRe, double *outIm) {
    if (!IsPowerOf2(numSamples) || numSamples < 2) {
        SizeFailure(numSamples);
    }
    const std::uint16_t bits = Log2Bits(numSamples);
    for (std::uint32_t i = 0; i < numSamples; ++i) {
        const std::uint16_t j = BitReverse(static_cast<std::uint16_t>(i), bits);
        // The output arrays must not be the input arrays: this scattered copy would overwrite
        // samples not yet read.
        outRe[j] = inRe[i];
        outIm[j] = inIm[i];
    }
    std::uint32_t halfSize = 1;
    for (std::uint32_t size = 2; size <= numSamples; size *= 2) {
        const TTwiddleStep step = StageStep(angle, size);
        for (std::uint32_t start = 0; start < numSamples; start += size) {
            // Each group starts again at angle 0, and the recurrence then turns the factor by
            // angle / size per butterfly; for size 4 and +2pi it goes from (1, 0) to (0, 1).
            double wr = 1.0;
            double wi = 0.0;
            for (std::uint32_t j = start; j < start + halfSize; ++j) {
                const std::uint32_t k = j + halfSize;
                const double tr = wr * outRe[k] - wi * outIm[k];
                const double ti = wr * outIm[k] + wi * outRe[k];
                // Entry k is written first because it needs the old value of entry j; tr and ti
                // already hold what is needed of the old k.
                outRe[k] = outRe[j] - tr;
                outIm[k] = outIm[j] - ti;
                outRe[j] = outRe[j] + tr;
                outIm[j] = outIm[j] + ti;
                AdvanceTwiddle(step, wr, wi);
            }
        }
        halfSize = size;
    }
}

void ForwardFFT(std::uint16_t numSamples, const double *inRe, const double *inIm, double *outRe,
                double *outIm) {
    FourierCore(ForwardAngle, numSamples, inRe, inIm, outRe, outIm);
}

void InverseFFT(std::uint16_t numSamples, const double *inRe, const double *inIm, double *outRe,
                double *outIm) {
    FourierCore(-ForwardAngle, numSamples, inRe, inIm, outRe, outIm);
    // Forward followed by inverse multiplies the data by numSamples, and this division takes that
    // out again.
    for (std::uint32_t i = 0; i < numSamples; ++i) {
        outRe[i] /= numSamples;
        outIm[i] /= numSamples;
    }
}
