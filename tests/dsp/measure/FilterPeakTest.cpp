// The peak of a row of filters: where a parabola through the strongest and its
// neighbours has its top, on the scale asked for; nothing to refine at either
// end of the row, nor on silence.
#include "dsp/measure/FilterPeak.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Powers of filters one step apart whose values on scale lie on a parabola peaking at top.
std::vector<double> PowersAround(double top, int count, TPeakScale scale) {
    std::vector<double> powers;
    for (int j = 0; j < count; ++j) {
        const double value = 40.0 - (j - top) * (j - top); // above 0 over the whole row
        powers.push_back(scale == TPeakScale::Magnitude ? value * value : std::exp(value));
    }
    return powers;
}

} // namespace

TEST(FilterPeakTest, FindsTheTopOfAParabolaOnEitherScale) {
    for (const TPeakScale scale : {TPeakScale::Magnitude, TPeakScale::LogPower}) {
        for (const double top : {1.0, 1.3, 2.5, 3.7, 4.7, 5.0}) {
            const TFilterPeak peak = StrongestFilter(PowersAround(top, 7, scale), scale);
            EXPECT_NEAR(peak.Index + peak.Offset, top, 1e-9)
                << top << (scale == TPeakScale::Magnitude ? " on magnitudes" : " on log powers");
            EXPECT_LE(std::fabs(peak.Offset), 0.5);
        }
    }
}

TEST(FilterPeakTest, AtEitherEndOrOnSilenceTheStrongestIsTaken) {
    EXPECT_EQ(StrongestFilter(std::vector<double>{9, 4, 1}, TPeakScale::Magnitude).Offset, 0);
    EXPECT_EQ(StrongestFilter(std::vector<double>{1, 4, 9}, TPeakScale::LogPower).Index, 2);
    EXPECT_EQ(StrongestFilter(std::vector<double>{1, 4, 9}, TPeakScale::LogPower).Offset, 0);
    const TFilterPeak flat = StrongestFilter(std::vector<double>{0, 0, 0, 0}, TPeakScale::LogPower);
    EXPECT_EQ(flat.Index, 0);
    EXPECT_EQ(flat.Offset, 0);
    // Powers too small for a logarithm to tell apart: the strongest, nothing refined.
    const TFilterPeak silent =
        StrongestFilter(std::vector<double>{0, 1e-320, 0}, TPeakScale::LogPower);
    EXPECT_EQ(silent.Index, 1);
    EXPECT_EQ(silent.Offset, 0);
}
