// Complex radix-2 FFT of double-precision data, both directions, for sizes
// 2 to 32768. The forward transform is unscaled with a positive exponent; the
// inverse has a negative exponent and divides by the size.
#pragma once

#include <cstdint>

constexpr double ForwardAngle = 6.283185307179586; // +2pi: the forward transform's Angle

// True exactly for 2, 4, 8, ..., 32768.
bool IsPowerOf2(std::uint16_t x);
// Position of the lowest set bit of x, 0 when none is set.
std::uint16_t Log2Bits(std::uint16_t x);
// The lowest `bits` bits of index in reverse order.
std::uint16_t BitReverse(std::uint16_t index, std::uint16_t bits);
// The unscaled transform with Angle = +2pi or -2pi; ends the process for a bad size.
void FourierCore(double angle, std::uint16_t numSamples, const double *inRe, const double *inIm,
                 double *outRe, double *outIm);
// Out[k] = sum In[n] e^(+i 2pi kn/N), unscaled; ends the process for a bad size.
void ForwardFFT(std::uint16_t numSamples, const double *inRe, const double *inIm, double *outRe,
                double *outIm);
// Out[n] = (1/N) sum In[k] e^(-i 2pi kn/N); ends the process for a bad size.
void InverseFFT(std::uint16_t numSamples, const double *inRe, const double *inIm, double *outRe,
                double *outIm);

// The stage coefficients of the twiddle recurrence: alpha = 1 - cos(delta), beta = sin(delta).
struct TTwiddleStep {
    double Alpha; // 2 sin^2(delta / 2)
    double Beta;  // sin(delta)
};
// Coefficients for one butterfly stage of the given size: delta = angle / size.
TTwiddleStep StageStep(double angle, std::uint32_t size);
// Advances the twiddle factor (wr, wi) by the stage's angle delta.
inline void AdvanceTwiddle(const TTwiddleStep &step, double &wr, double &wi) {
    const double dwr = step.Alpha * wr + step.Beta * wi;
    wi = wi - (step.Alpha * wi - step.Beta * wr);
    wr = wr - dwr;
}
