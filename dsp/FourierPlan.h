// The FFT of one fixed size with its bit reversal and twiddle factors worked
// out once. The twiddles come from the same recurrence as FourierCore, so the
// results are the same to the last bit; only the repeated work is gone.
#pragma once

#include <cstdint>
#include <vector>

class TFourierPlan {
  public:
    // A plan for numSamples points; ends the process, as FourierCore does, for a bad size.
    explicit TFourierPlan(std::uint16_t numSamples);
    // The same result as ForwardFFT(numSamples, ...).
    void Forward(const double *inRe, const double *inIm, double *outRe, double *outIm) const;
    // The same result as InverseFFT(numSamples, ...).
    void Inverse(const double *inRe, const double *inIm, double *outRe, double *outIm) const;

  private:
    struct TTwiddles {
        std::vector<double> Re; // stage of half size h at offset h - 1, h entries each
        std::vector<double> Im;
    };
    void Transform(const TTwiddles &twiddles, const double *inRe, const double *inIm, double *outRe,
                   double *outIm) const;

    std::uint32_t Size;                  // points of the transform
    std::vector<std::uint16_t> Reversed; // BitReverse of every index
    TTwiddles ForwardTwiddles;           // for the angle +2pi
    TTwiddles InverseTwiddles;           // for the angle -2pi
};
