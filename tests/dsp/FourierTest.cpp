// The FFT against hand-worked cases and a naive DFT, its helpers, and the
// fatal size check.
#include "dsp/Fourier.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <random>
#include <vector>

namespace {

using TComplexes = std::vector<std::complex<double>>;
constexpr double Pi = 3.141592653589793;

// Out[k] = sum In[n] e^(sign i 2pi kn/N), term by term.
TComplexes NaiveDft(const TComplexes &in, int sign) {
    const std::size_t n = in.size();
    TComplexes out(n);
    for (std::size_t k = 0; k < n; ++k) {
        for (std::size_t j = 0; j < n; ++j) {
            // The exponential repeats every n steps, so k * j is reduced modulo n to keep the
            // angle small and accurate: for n = 1024 and k = j = 1023, the product 1046529 becomes
            // 1.
            out[k] += in[j] * std::polar(1.0, sign * 2 * Pi * double(k * j % n) / double(n));
        }
    }
    return out;
}

struct TRun {
    std::vector<double> Re, Im;
};

// Runs one direction into arrays two longer than n, pre-filled with a marker.
TRun Transform(bool forward, const TComplexes &in) {
    // Sizes are sixteen bits wide: 32768 fits, but 65536 elements would turn into size 0.
    const auto n = static_cast<std::uint16_t>(in.size());
    std::vector<double> inRe, inIm;
    for (const auto &c : in) {
        inRe.push_back(c.real());
        inIm.push_back(c.imag());
    }
    // The two extra elements keep 99.0 unless a transform writes past n, which the comparison with
    // the naive DFT looks for.
    TRun out{std::vector<double>(n + 2, 99.0), std::vector<double>(n + 2, 99.0)};
    (forward ? ForwardFFT : InverseFFT)(n, inRe.data(), inIm.data(), out.Re.data(), out.Im.data());
    return out;
}

// A fixed seed repeats the same values on each run of a build, so a failure can be reproduced.
// Parts stay within 1000 in magnitude, which the tolerances count on.
TComplexes Random(std::size_t n, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> value(-1000, 1000);
    TComplexes v(n);
    for (auto &c : v) {
        c = std::complex<double>(value(random), value(random));
    }
    return v;
}

TEST(FourierTest, HelpersFollowTheirDefinitions) {
    // The counter is wider than the sixteen-bit argument on purpose: a sixteen-bit one would go
    // from 65535 back to 0 and the loop would not end.
    for (std::uint32_t x = 0; x <= 65535; ++x) {
        // x & (x - 1) clears the lowest set bit, so it is zero for a single bit: 8 & 7 = 0, but 12
        // & 11 = 8. The lower bound rules out 0 and 1.
        const bool power = x >= 2 && (x & (x - 1)) == 0;
        ASSERT_EQ(IsPowerOf2(static_cast<std::uint16_t>(x)), power) << x;
    }
    const struct {
        std::uint16_t X, Bits;
    } lowest[] = {{0, 0}, {1, 0}, {2, 1}, {12, 2}, {1024, 10}, {32768, 15}, {0xFFFF, 0}};
    // Log2Bits gives the position of the lowest set bit, which is the logarithm just for powers of
    // 2: 12 is 1100 in binary and gives 2. Zero gives 0, the same as 1.
    for (const auto &c : lowest) {
        EXPECT_EQ(Log2Bits(c.X), c.Bits) << c.X;
    }
    EXPECT_EQ(BitReverse(1, 3), 4);
    EXPECT_EQ(BitReverse(6, 3), 3);
    EXPECT_EQ(BitReverse(1, 10), 512);
    EXPECT_EQ(BitReverse(0b1011, 10), 0b1101000000);
    EXPECT_EQ(BitReverse(0xFFFF, 2), 3); // only the lowest bits count
    EXPECT_EQ(BitReverse(1, 16), 32768);
}

TEST(FourierTest, HandWorkedCases) {
    // 3 + 5 = 8 and 3 - 5 = -2; such small integers are exact in a double, so no tolerance is
    // used.
    const auto size2 = Transform(true, {{3, 0}, {5, 0}});
    EXPECT_EQ(size2.Re[0], 8);
    EXPECT_EQ(size2.Re[1], -2);
    EXPECT_EQ(size2.Im[0], 0);
    EXPECT_EQ(size2.Im[1], 0);

    TComplexes rotating(8);
    for (int n = 0; n < 8; ++n) {
        // This is e^(-2 pi i n/8). The forward transform has a plus sign in its exponent, so the
        // two cancel at k = 1, where eight ones add up to 8. With the opposite sign the peak would
        // land in bin 7.
        rotating[n] = std::complex<double>(std::cos(2 * Pi * n / 8), -std::sin(2 * Pi * n / 8));
    }
    const auto forward = Transform(true, rotating);
    for (int k = 0; k < 8; ++k) {
        EXPECT_NEAR(forward.Re[k], k == 1 ? 8 : 0, 1e-12) << k;
        EXPECT_NEAR(forward.Im[k], 0, 1e-12) << k;
    }

    TComplexes bin1(8);
    // The inverse divides by N, so 8 in bin 1 gives back the rotation with magnitude 1.
    bin1[1] = 8;
    const auto inverse = Transform(false, bin1);
    for (int n = 0; n < 8; ++n) {
        EXPECT_NEAR(inverse.Re[n], rotating[n].real(), 1e-12) << n;
        EXPECT_NEAR(inverse.Im[n], rotating[n].imag(), 1e-12) << n;
    }
}

TEST(FourierTest, ImpulseGivesOnesForwardAndOneOverNBack) {
    for (const std::size_t n : {2u, 16u, 1024u}) {
        TComplexes impulse(n);
        impulse[0] = 1;
        const auto forward = Transform(true, impulse);
        const auto inverse = Transform(false, impulse);
        for (std::size_t k = 0; k < n; ++k) {
            ASSERT_EQ(forward.Re[k], 1.0);
            ASSERT_EQ(forward.Im[k], 0.0);
            // Compared exactly, which works because n is a power of 2 and 1/n has an exact double:
            // 1/1024, for example.
            ASSERT_EQ(inverse.Re[k], 1.0 / n);
            ASSERT_EQ(inverse.Im[k], 0.0);
        }
    }
}

TEST(FourierTest, MatchesNaiveDftBothDirectionsAndLeavesTheRestAlone) {
    for (const std::size_t n : {2u, 4u, 8u, 64u, 512u, 1024u}) {
        const TComplexes in = Random(n, static_cast<unsigned>(n));
        const TComplexes wantForward = NaiveDft(in, +1);
        const TComplexes wantInverse = NaiveDft(in, -1);
        const auto forward = Transform(true, in);
        const auto inverse = Transform(false, in);
        // Grows with the largest possible sum, about 1000 per term over n terms; for n = 1024 it
        // is about 0.001.
        const double tolerance = 1e-9 * 1000 * n;
        for (std::size_t k = 0; k < n; ++k) {
            ASSERT_NEAR(forward.Re[k], wantForward[k].real(), tolerance) << n << " " << k;
            ASSERT_NEAR(forward.Im[k], wantForward[k].imag(), tolerance) << n << " " << k;
            // NaiveDft leaves out the division by N that the inverse does, so the result is
            // multiplied back before comparing.
            ASSERT_NEAR(inverse.Re[k] * n, wantInverse[k].real(), tolerance) << n << " " << k;
            ASSERT_NEAR(inverse.Im[k] * n, wantInverse[k].imag(), tolerance) << n << " " << k;
        }
        for (const TRun *out : {&forward, &inverse}) {
            EXPECT_EQ(out->Re[n], 99.0);
            EXPECT_EQ(out->Im[n + 1], 99.0);
        }
    }
}

TEST(FourierTest, InverseUndoesForwardUpToTheLargestSize) {
    // 32768 is the largest power of 2 that the sixteen-bit size can hold.
    for (const std::size_t n : {2u, 1024u, 32768u}) {
        const TComplexes in = Random(n, 3);
        const auto spectrum = Transform(true, in);
        TComplexes back(n);
        for (std::size_t k = 0; k < n; ++k) {
            back[k] = std::complex<double>(spectrum.Re[k], spectrum.Im[k]);
        }
        const auto again = Transform(false, back);
        for (std::size_t k = 0; k < n; ++k) {
            ASSERT_NEAR(again.Re[k], in[k].real(), 1e-8) << n << " " << k;
            ASSERT_NEAR(again.Im[k], in[k].imag(), 1e-8) << n << " " << k;
        }
    }
}

TEST(FourierDeathTest, BadSizeEndsTheProcessWithItsMessageOnStandardOutput) {
    // Runs the child by starting the test program afresh up to this statement, instead of
    // continuing in a bare fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::vector<double> data(2048, 1.0);
    // 0 and 1 are refused along with the sizes that are no power of 2, since the smallest accepted
    // size is 2.
    for (const std::uint16_t size : {0, 1, 3, 1000, 1536}) {
        const std::string message =
            "^Error in procedure Fourier:  NumSamples=" + std::to_string(size) +
            " is not a positive integer power of 2\\.\n$";
        for (const bool forward : {true, false}) {
            // A death test matches what the child writes to standard error, while the message goes
            // to standard output, so descriptor 1 is pointed at standard error first. Flushing
            // before that keeps earlier buffered text out of the match, which is anchored at both
            // ends.
            EXPECT_EXIT(
                {
                    std::fflush(stdout);
                    dup2(STDERR_FILENO, STDOUT_FILENO);
                    (forward ? ForwardFFT : InverseFFT)(size, data.data(), data.data(),
                                                        data.data() + 1024, data.data() + 1024);
                },
                testing::ExitedWithCode(1), message)
                << size;
        }
    }
}

} // namespace
