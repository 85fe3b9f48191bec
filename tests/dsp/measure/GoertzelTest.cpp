// Goertzel's recurrence against the plain sum it stands for, and the many
// frequencies side by side against one frequency at a time, to the bit, for
// every count that fills the lanes in another way.
#include "dsp/measure/Goertzel.h"

#include "dsp/Block.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// A few tones and a ramp, so that every frequency sees something.
std::vector<double> Signal(int length) {
    std::vector<double> x(static_cast<std::size_t>(length));
    for (int n = 0; n < length; ++n) {
        x[n] = 3000 * std::sin(TwoPi * 770 * n / BlockRate) +
               1500 * std::cos(TwoPi * 1336.4 * n / BlockRate + 0.3) + 0.5 * n;
    }
    return x;
}

// |sum of x[n] e^(-i 2 pi hz n / rate)|^2, summed directly.
double DirectPower(const std::vector<double> &x, double hz) {
    double re = 0, im = 0;
    for (std::size_t n = 0; n < x.size(); ++n) {
        const double angle = TwoPi * hz * static_cast<double>(n) / BlockRate;
        re += x[n] * std::cos(angle);
        im -= x[n] * std::sin(angle);
    }
    return re * re + im * im;
}

} // namespace

TEST(GoertzelTest, PowerIsThatOfTheDirectSum) {
    const std::vector<double> x = Signal(1000);
    for (const double hz : {0.0, 100.0, 697.0, 770.0, 1000.3, 1336.4, 2000.0}) {
        const double direct = DirectPower(x, hz);
        EXPECT_NEAR(GoertzelPower(x, hz), direct, 1e-9 * direct + 1e-3) << hz << " Hz";
    }
}

TEST(GoertzelTest, FrequenciesSideBySideGiveWhatEachGivesAlone) {
    const std::vector<double> x = Signal(777);
    for (const int count : {1, 5, 8, 9, 24, 25, 30, 49}) {
        std::vector<double> hz(static_cast<std::size_t>(count)), power(hz.size(), -1);
        for (int k = 0; k < count; ++k) {
            hz[k] = 600 + 37.5 * k;
        }
        // Only the first length samples count.
        GoertzelPowers(x.data(), 700, hz.data(), count, power.data());
        for (int k = 0; k < count; ++k) {
            ASSERT_EQ(power[k], GoertzelPower(std::span(x).first(700), hz[k]))
                << count << " frequencies, number " << k;
        }
    }
}
