// A pruned decimation-in-time FFT pair for the one filter the engine needs.
// Every value kept is computed as FourierCore computes it; what is skipped is a
// butterfly whose outputs are never read, and terms that are exactly zero, so
// the results agree bit for bit (a zero's sign aside, which nothing can see).
#include "dsp/BandFilter.h"

#include "dsp/Fourier.h"
#include "dsp/Quad.h"

#include <cstring>
#include <vector>

namespace {

constexpr int N = BlockSamples;
constexpr int Bits = 10;                        // log2 of N
constexpr int Passed = TBandFilter::PassedBins; // bins that survive the filter

// The twiddles of FourierCore's recurrence for one direction, stage of half size h at h - 1.
struct TTwiddleTable {
    std::vector<double> Re = std::vector<double>(N);
    std::vector<double> Im = std::vector<double>(N);

    explicit TTwiddleTable(double angle) {
        for (int h = 1; h < N; h *= 2) {
            const TTwiddleStep step = StageStep(angle, 2 * h);
            double wr = 1.0;
            double wi = 0.0;
            for (int m = 0; m < h; ++m) {
                Re[h - 1 + m] = wr;
                Im[h - 1 + m] = wi;
                AdvanceTwiddle(step, wr, wi);
            }
        }
    }
};

struct TTables {
    TTwiddleTable Forward{ForwardAngle};
    TTwiddleTable Inverse{-ForwardAngle};
    std::array<std::uint16_t, N> Reversed{}; // BitReverse of every index
    TTables() {
        for (int i = 0; i < N; ++i) {
            Reversed[i] = BitReverse(static_cast<std::uint16_t>(i), Bits);
        }
    }
};

const TTables &Tables() {
    static const TTables tables;
    return tables;
}

// Butterflies m = 0 .. count - 1 (a multiple of 4) between the halves j and k of a block.
[[gnu::always_inline]] inline void Butterflies(double *rj, double *ij, double *rk, double *ik,
                                               const double *twr, const double *twi, int count) {
    for (int m = 0; m < count; m += 4) {
        const TQuad wr = LoadQuad(twr + m);
        const TQuad wi = LoadQuad(twi + m);
        const TQuad xr = LoadQuad(rk + m);
        const TQuad xi = LoadQuad(ik + m);
        const TQuad yr = LoadQuad(rj + m);
        const TQuad yi = LoadQuad(ij + m);
        const TQuad tr = wr * xr - wi * xi;
        const TQuad ti = wr * xi + wi * xr;
        StoreQuad(rk + m, yr - tr);
        StoreQuad(ik + m, yi - ti);
        StoreQuad(rj + m, yr + tr);
        StoreQuad(ij + m, yi + ti);
    }
}

// Only the "+" outputs of butterflies m = 0 .. count - 1 (a multiple of 4).
[[gnu::always_inline]] inline void SumOutputs(double *rj, double *ij, const double *rk,
                                              const double *ik, const double *twr,
                                              const double *twi, int count) {
    for (int m = 0; m < count; m += 4) {
        const TQuad wr = LoadQuad(twr + m);
        const TQuad wi = LoadQuad(twi + m);
        const TQuad xr = LoadQuad(rk + m);
        const TQuad xi = LoadQuad(ik + m);
        StoreQuad(rj + m, LoadQuad(rj + m) + (wr * xr - wi * xi));
        StoreQuad(ij + m, LoadQuad(ij + m) + (wr * xi + wi * xr));
    }
}

// The real parts of every butterfly of the last stage, of half size h.
[[gnu::always_inline]] inline void LastStageRealParts(double *re, const double *im,
                                                      const double *twr, const double *twi, int h) {
    for (int m = 0; m < h; m += 4) {
        const TQuad wr = LoadQuad(twr + m);
        const TQuad wi = LoadQuad(twi + m);
        const TQuad tr = wr * LoadQuad(re + h + m) - wi * LoadQuad(im + h + m);
        const TQuad yr = LoadQuad(re + m);
        StoreQuad(re + h + m, yr - tr);
        StoreQuad(re + m, yr + tr);
    }
}

// Every butterfly of a stage of half size h (h >= 4).
[[gnu::always_inline]] inline void FullStage(double *re, double *im, const TTwiddleTable &tw,
                                             int h) {
    for (int start = 0; start < N; start += 2 * h) {
        Butterflies(re + start, im + start, re + start + h, im + start + h, tw.Re.data() + h - 1,
                    tw.Im.data() + h - 1, h);
    }
}

// The forward transform of a real block x, computing only bins 0 .. Passed - 1.
// From the stage of half size 64 on, only the first Passed sums of each block
// are read later, and of those butterflies only the "+" output.
template <typename TValue>
[[gnu::always_inline]] inline void PassedBinsOf(const TValue *raw, double *re, double *im) {
    const TTables &t = Tables();
    // The bit-reversed copy and the first two stages at once. The input is real,
    // so the imaginary parts are zero until the second stage's odd butterfly.
    const double oddRe = t.Forward.Re[2]; // the twiddle of the second stage's odd butterfly
    const double oddIm = t.Forward.Im[2];
    for (int p = 0; p < N; p += 4) {
        const double a = raw[t.Reversed[p]];
        const double b = raw[t.Reversed[p + 1]];
        const double c = raw[t.Reversed[p + 2]];
        const double d = raw[t.Reversed[p + 3]];
        const double sum1 = a + b;
        const double dif1 = a - b;
        const double sum2 = c + d;
        const double dif2 = c - d;
        re[p] = sum1 + sum2;
        re[p + 2] = sum1 - sum2;
        re[p + 1] = dif1 + oddRe * dif2;
        re[p + 3] = dif1 - oddRe * dif2;
        im[p] = 0.0;
        im[p + 2] = 0.0;
        im[p + 1] = oddIm * dif2;
        im[p + 3] = -(oddIm * dif2);
    }
    for (int h = 4; h <= 32; h *= 2) {
        FullStage(re, im, t.Forward, h);
    }
    for (int h = 64; h < N; h *= 2) {
        const double *twr = t.Forward.Re.data() + h - 1;
        const double *twi = t.Forward.Im.data() + h - 1;
        for (int start = 0; start < N; start += 2 * h) {
            SumOutputs(re + start, im + start, re + start + h, im + start + h, twr, twi, Passed);
        }
    }
}

OMBREL_HOT_LOOP void ForwardPassedBins(const TBlockSamples &raw, double *re, double *im) {
    PassedBinsOf(raw.data(), re, im);
}

OMBREL_HOT_LOOP void ForwardPassedBinsOfValues(const double *x, double *re, double *im) {
    PassedBinsOf(x, re, im);
}

// The inverse transform of a spectrum that is zero from bin Passed on, real part only.
// Up to the stage of half size 8 every butterfly has a zero second input, so it
// copies its first input to both outputs: a block of 16 then holds 16 copies of
// the one bin of its residue class mod 64. In the stage of half size 16 a block
// whose second half is zero is a copy as well.
OMBREL_HOT_LOOP void InverseRealPart(const double *specRe, const double *specIm, double *re,
                                     double *im) {
    const TTables &t = Tables();
    for (int b = 0; b < N / 16; ++b) {
        const int bin = BitReverse(static_cast<std::uint16_t>(b), 6);
        const double vr = bin < Passed ? specRe[bin] : 0.0;
        const double vi = bin < Passed ? specIm[bin] : 0.0;
        for (int q = 0; q < 16; ++q) {
            re[16 * b + q] = vr;
            im[16 * b + q] = vi;
        }
    }
    for (int b = 0; b < N / 32; ++b) {
        const int h = 16;
        double *rj = re + 32 * b;
        double *ij = im + 32 * b;
        if (BitReverse(static_cast<std::uint16_t>(b), 5) + 32 >= Passed) {
            std::memcpy(rj + h, rj, h * sizeof(double));
            std::memcpy(ij + h, ij, h * sizeof(double));
        } else {
            Butterflies(rj, ij, rj + h, ij + h, t.Inverse.Re.data() + h - 1,
                        t.Inverse.Im.data() + h - 1, h);
        }
    }
    for (int h = 32; h < N / 2; h *= 2) {
        FullStage(re, im, t.Inverse, h);
    }
    const int h = N / 2;
    LastStageRealParts(re, im, t.Inverse.Re.data() + h - 1, t.Inverse.Im.data() + h - 1, h);
    for (int i = 0; i < N; ++i) {
        re[i] /= N;
    }
}

} // namespace

TBandFilter::TBandFilter() { Tables(); }

void TBandFilter::Apply(const TBlockSamples &raw, TBlockValues &filtered) {
    ForwardPassedBins(raw, Re.data(), Im.data());
    double specRe[Passed];
    double specIm[Passed];
    std::memcpy(specRe, Re.data(), sizeof specRe);
    std::memcpy(specIm, Im.data(), sizeof specIm);
    InverseRealPart(specRe, specIm, filtered.data(), Im.data());
}

void PassedSpectrum(const TBlockValues &x, TBlockValues &re, TBlockValues &im) {
    ForwardPassedBinsOfValues(x.data(), re.data(), im.data());
}
