// A pruned decimation-in-time FFT pair for the one filter the engine needs.
// Every value kept is computed as FourierCore computes it; what is skipped is a
// butterfly whose outputs are never read, and terms that are exactly zero, so
// the results agree bit for bit (a zero's sign aside, which nothing can see).
#include "dsp/BandFilter.h"

#include "dsp/Fourier.h"

#include <cstring>
#include <vector>

namespace {

constexpr int N = BlockSamples;
constexpr int Bits = 10;                        // log2 of N
constexpr int Passed = TBandFilter::PassedBins; // bins that survive the filter

// Four doubles side by side; each lane does exactly the scalar operation.
typedef double TQuad __attribute__((vector_size(4 * sizeof(double))));

// These never cross a call boundary (always inlined), so the vector ABI note does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

[[gnu::always_inline]] inline TQuad Load(const double *p) {
    TQuad v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

[[gnu::always_inline]] inline void Store(double *p, TQuad v) { std::memcpy(p, &v, sizeof v); }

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

// Butterflies m = 0 .. count - 1 of every block of size 2h (h >= 4), both outputs.
[[gnu::always_inline]] inline void FullStage(double *re, double *im, const TTwiddleTable &tw, int h,
                                             int count) {
    const double *twr = tw.Re.data() + h - 1;
    const double *twi = tw.Im.data() + h - 1;
    for (int start = 0; start < N; start += 2 * h) {
        double *rj = re + start;
        double *ij = im + start;
        double *rk = rj + h;
        double *ik = ij + h;
        for (int m = 0; m < count; m += 4) {
            const TQuad wr = Load(twr + m);
            const TQuad wi = Load(twi + m);
            const TQuad xr = Load(rk + m);
            const TQuad xi = Load(ik + m);
            const TQuad yr = Load(rj + m);
            const TQuad yi = Load(ij + m);
            const TQuad tr = wr * xr - wi * xi;
            const TQuad ti = wr * xi + wi * xr;
            Store(rk + m, yr - tr);
            Store(ik + m, yi - ti);
            Store(rj + m, yr + tr);
            Store(ij + m, yi + ti);
        }
    }
}

// The forward transform of a real block, computing only bins 0 .. Passed - 1.
// From the stage of half size 64 on, only the first Passed sums of each block
// are read later, and of those butterflies only the "+" output.
[[gnu::target_clones("avx2", "default")]] void ForwardPassedBins(const TBlockSamples &raw,
                                                                 double *re, double *im) {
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
        FullStage(re, im, t.Forward, h, h);
    }
    for (int h = 64; h < N; h *= 2) {
        const double *twr = t.Forward.Re.data() + h - 1;
        const double *twi = t.Forward.Im.data() + h - 1;
        for (int start = 0; start < N; start += 2 * h) {
            double *rj = re + start;
            double *ij = im + start;
            const double *rk = rj + h;
            const double *ik = ij + h;
            for (int m = 0; m < Passed; m += 4) {
                const TQuad wr = Load(twr + m);
                const TQuad wi = Load(twi + m);
                const TQuad xr = Load(rk + m);
                const TQuad xi = Load(ik + m);
                Store(rj + m, Load(rj + m) + (wr * xr - wi * xi));
                Store(ij + m, Load(ij + m) + (wr * xi + wi * xr));
            }
        }
    }
}

// The inverse transform of a spectrum that is zero from bin Passed on, real part only.
// Up to the stage of half size 8 every butterfly has a zero second input, so it
// copies its first input to both outputs: a block of 16 then holds 16 copies of
// the one bin of its residue class mod 64. In the stage of half size 16 a block
// whose second half is zero is a copy as well.
[[gnu::target_clones("avx2", "default")]] void
InverseRealPart(const double *specRe, const double *specIm, double *re, double *im) {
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
    {
        const int h = 16;
        const double *twr = t.Inverse.Re.data() + h - 1;
        const double *twi = t.Inverse.Im.data() + h - 1;
        for (int b = 0; b < N / 32; ++b) {
            double *rj = re + 32 * b;
            double *ij = im + 32 * b;
            double *rk = rj + h;
            double *ik = ij + h;
            if (BitReverse(static_cast<std::uint16_t>(b), 5) + 32 >= Passed) {
                std::memcpy(rk, rj, h * sizeof(double));
                std::memcpy(ik, ij, h * sizeof(double));
                continue;
            }
            for (int m = 0; m < h; m += 4) {
                const TQuad wr = Load(twr + m);
                const TQuad wi = Load(twi + m);
                const TQuad xr = Load(rk + m);
                const TQuad xi = Load(ik + m);
                const TQuad yr = Load(rj + m);
                const TQuad yi = Load(ij + m);
                const TQuad tr = wr * xr - wi * xi;
                const TQuad ti = wr * xi + wi * xr;
                Store(rk + m, yr - tr);
                Store(ik + m, yi - ti);
                Store(rj + m, yr + tr);
                Store(ij + m, yi + ti);
            }
        }
    }
    for (int h = 32; h < N / 2; h *= 2) {
        FullStage(re, im, t.Inverse, h, h);
    }
    const int h = N / 2;
    const double *twr = t.Inverse.Re.data() + h - 1;
    const double *twi = t.Inverse.Im.data() + h - 1;
    for (int m = 0; m < h; m += 4) {
        const TQuad wr = Load(twr + m);
        const TQuad wi = Load(twi + m);
        const TQuad tr = wr * Load(re + h + m) - wi * Load(im + h + m);
        const TQuad yr = Load(re + m);
        Store(re + h + m, yr - tr);
        Store(re + m, yr + tr);
    }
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
