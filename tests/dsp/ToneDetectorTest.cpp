// The correlation level and the ranking rule that picks a key from eight levels.
#include "dsp/ToneDetector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr double Pi = 3.141592653589793;

// Levels 0 to 3 are the keypad's row tones and 4 to 7 its column tones. Third is compared exactly,
// since it is one of the input levels or zero.
struct TRankCase {
    const char *Name;
    std::array<double, 8> Levels;
    char Expected;
    double Third;
};

TEST(ToneDetectorTest, RankingRuleOverLevelTables) {
    const TRankCase cases[] = {
        {"silence", {0, 0, 0, 0, 0, 0, 0, 0}, ' ', 0},
        {"key 1 over a third at 0.02",
         {0.30, 0.01, 0.02, 0.005, 0.28, 0.03, 0.004, 0.002},
         '1',
         0.02},
        {"a loud third tone after second place never becomes Third",
         {0.30, 0.01, 0.02, 0.005, 0.28, 0.20, 0.004, 0.002},
         '1',
         0.02},
        {"falling levels leave Third at zero", {8, 7, 6, 5, 4, 3, 2, 1}, ' ', 0},
        {"two leaders first, the rest small",
         {0.2, 0.25, 0.01, 0.02, 0.01, 0.02, 0.01, 0.01},
         ' ',
         0},
        {"a pair from one group is the point",
         {0.01, 0.20, 0.25, 0.01, 0.02, 0.01, 0.01, 0.01},
         '.',
         0.01},
        {"key D, strongest at the last index",
         {0.01, 0.02, 0.01, 0.30, 0.01, 0.01, 0.01, 0.33},
         'D',
         0.02},
        {"ratio exactly 2 passes", {0.2, 0.1, 0, 0, 0.4, 0, 0, 0}, '1', 0.1},
        {"ratio 1.999 fails", {0.1999, 0.1, 0, 0, 0.4, 0, 0, 0}, ' ', 0.1},
        {"a level equal to Second leaves Third alone",
         {0.05, 0.1, 0, 0, 0.4, 0.1, 0, 0},
         '4',
         0.05},
    };
    for (const TRankCase &c : cases) {
        const TToneRanking ranking = RankTones(c.Levels);
        EXPECT_EQ(BlockCharacter(ranking), c.Expected) << c.Name;
        EXPECT_EQ(ranking.Third, c.Third) << c.Name;
    }
    // The second 0.4 is not greater than First, so it takes second place from 0.05 and the lower
    // index stays in front.
    const TToneRanking tie = RankTones({0.05, 0.4, 0, 0, 0.4, 0, 0, 0});
    EXPECT_EQ(tie.FirstIndex, 1) << "a level equal to First does not displace it";
    EXPECT_EQ(tie.SecondIndex, 4);
}

TEST(ToneDetectorTest, EveryLowHighPairGivesItsKeyWhicheverIsStronger) {
    const char *rows[4] = {"123A", "456B", "789C", "*0#D"};
    for (int low = 0; low < 4; ++low) {
        for (int high = 4; high < 8; ++high) {
            for (const bool highStronger : {false, true}) {
                std::array<double, 8> levels{0.01, 0.01, 0.01, 0.01, 0.01, 0.01, 0.01, 0.01};
                levels[low] = highStronger ? 0.3 : 0.4;
                levels[high] = highStronger ? 0.4 : 0.3;
                levels[0] = low == 0 ? levels[0] : 0.02; // a positive Third on every path
                // The low index picks the row and the high index less 4 the column, whichever
                // ranks first: 2 and 5 give 8.
                EXPECT_EQ(BlockCharacter(RankTones(levels)), rows[low][high - 4])
                    << low << " " << high;
            }
        }
    }
}

// The expected levels equal half of |cos| + |sin| of the phase: 0.5 on either axis, but 0.707 at
// 45 degrees, where both parts count.
TEST(ToneDetectorTest, LevelOfWholePeriodToneDependsOnPhase) {
    const struct {
        double Phase;
        double Level;
    } cases[] = {{0, 0.5}, {Pi / 2, 0.5}, {Pi / 4, std::sqrt(0.5)}};
    for (const auto &c : cases) {
        std::vector<std::int16_t> samples(1024);
        for (int i = 0; i < 1024; ++i) {
            samples[i] = static_cast<std::int16_t>(
                std::lround(29000 * std::cos(2 * Pi * 1500 * i / 48000 + c.Phase)));
        }
        EXPECT_NEAR(ToneLevel(samples.data(), 1024, 1500, 48000), c.Level, 1e-4) << c.Phase;
        // 750 Hz makes 16 whole periods in 1024 samples and 1500 Hz makes 32, so their correlation
        // cancels except for rounding to integers.
        EXPECT_NEAR(ToneLevel(samples.data(), 1024, 750, 48000), 0, 1e-4) << c.Phase;
    }
}

TEST(ToneDetectorTest, OnlyTheSixteenKeysAreKeys) {
    // The counter is an int because a signed char could not reach 128 to end the loop.
    for (int c = -128; c < 128; ++c) {
        const bool key =
            std::string_view("0123456789ABCD*#").find(char(c)) != std::string_view::npos && c != 0;
        EXPECT_EQ(IsKeyCharacter(static_cast<char>(c)), key) << c;
    }
}

} // namespace
