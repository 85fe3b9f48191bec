// The two Hann windows: the periodic one zero at its first point and symmetric
// about its middle point, the centred one symmetric over the stretch with no
// zero at either end; both sum to half their length.
#include "dsp/measure/HannWindow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

TEST(HannWindowTest, ThePeriodicWindowIsZeroAtItsFirstPointAndOneInTheMiddle) {
    for (const int count : {8, 1024, 2047}) {
        EXPECT_EQ(PeriodicHann(0, count), 0.0);
        double sum = 0;
        for (int n = 0; n < count; ++n) {
            sum += PeriodicHann(n, count);
            EXPECT_NEAR(PeriodicHann(n, count), PeriodicHann(count - n, count), 1e-12);
        }
        EXPECT_NEAR(sum, count / 2.0, 1e-9 * count);
    }
    EXPECT_NEAR(PeriodicHann(512, 1024), 1.0, 1e-15);
}

TEST(HannWindowTest, TheCentredWindowIsSymmetricOverTheStretchWithoutZeros) {
    for (const std::size_t count : {7, 64, 4096}) {
        const std::vector<std::int16_t> ones(count, 1000);
        std::vector<double> out(count);
        const double sum = CentredHannWindowed(ones.data(), count, out.data());
        EXPECT_NEAR(sum, count / 2.0, 1e-9 * count);
        for (std::size_t n = 0; n < count; ++n) {
            const double expected =
                1000 * (0.5 - 0.5 * std::cos(2 * M_PI * (n + 0.5) / static_cast<double>(count)));
            EXPECT_NEAR(out[n], expected, 1e-9) << n << " of " << count;
            EXPECT_NEAR(out[n], out[count - 1 - n], 1e-9);
        }
        EXPECT_GT(out[0], 0);
    }
}
