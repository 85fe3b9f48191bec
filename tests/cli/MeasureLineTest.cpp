// The table line of one key measurement: fixed decimals, signs, and an empty
// field for each value not measured.
#include "cli/MeasureOutput.h"

#include <gtest/gtest.h>

TEST(MeasureLineTest, FormatsEachFieldAndLeavesUnmeasuredOnesEmpty) {
    TKeyMeasurement full;
    full.Key = '#';
    full.StartMs = 123.04;
    full.DurationMs = 49.96;
    full.GapMs = 70.25;
    full.LowHz = 941.04;
    full.HighHz = 1476.96;
    full.LowDevPct = -0.004; // rounds to zero: printed without a minus sign
    full.HighDevPct = 1.8349;
    full.LowDbfs = -12.04;
    full.HighDbfs = -9.96;
    full.TwistDb = 2.08;
    EXPECT_EQ(MeasureLine(full),
              "#\t123.0\t50.0\t70.3\t941.0\t1477.0\t+0.00\t+1.83\t-12.0\t-10.0\t+2.1");

    TKeyMeasurement lowOnly = full;
    lowOnly.GapMs.reset();
    lowOnly.HighHz.reset();
    lowOnly.HighDevPct.reset();
    lowOnly.HighDbfs.reset();
    lowOnly.TwistDb.reset();
    EXPECT_EQ(MeasureLine(lowOnly), "#\t123.0\t50.0\t\t941.0\t\t+0.00\t\t-12.0\t\t");

    TKeyMeasurement none;
    none.Key = '1';
    EXPECT_EQ(MeasureLine(none), "1\t\t\t\t\t\t\t\t\t\t");
    EXPECT_EQ(MeasureHeader(), "key\tstart_ms\tduration_ms\tgap_ms\tlow_hz\thigh_hz\tlow_dev_pct\t"
                               "high_dev_pct\tlow_dbfs\thigh_dbfs\ttwist_db");
}
