// The key found by its groups where the ranking of all eight tones finds none: each tone 10 dB
// above the rest of its group, with the twist strict mode takes there; and a rival tone within a
// margin of the key's own in either group.
#include "dsp/strict/ToneGroups.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

TEST(ToneGroupsTest, KeyByGroupsTakesAColumnTone12DbBelowTo10DbAboveTheRowTone) {
    struct TCase {
        double ColumnDb; // the column tone (1336 Hz) against the row tone (770 Hz)
        char Key;
    };
    const TCase cases[] = {{0, '5'},   {-11, '5'}, {-11.9, '5'}, {-13, ' '},
                           {-20, ' '}, {9, '5'},   {9.9, '5'},   {11, ' '}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.ColumnDb);
        const double column = std::pow(10.0, c.ColumnDb / 20);
        // every other tone 11 dB below the strongest tone of its own group
        const double rest = std::pow(10.0, -11.0 / 20);
        std::array<double, 8> levels = {rest, 1.0, rest, rest, 0, column, 0, 0};
        levels[4] = levels[6] = levels[7] = rest * column;
        EXPECT_EQ(KeyByGroups(levels), c.Key);
    }
}

TEST(ToneGroupsTest, KeyByGroupsWantsEachToneTenDbAboveTheRestOfItsGroup) {
    struct TCase {
        int Other;      // the tone raised against the key's (1 and 5)
        double OtherDb; // its level against the key tone of its group
        char Key;
    };
    const TCase cases[] = {{0, -11, '5'}, {0, -9, ' '}, {3, -9, ' '},
                           {7, -11, '5'}, {7, -9, ' '}, {4, -9, ' '}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(testing::Message() << "tone " << c.Other << " at " << c.OtherDb << " dB");
        std::array<double, 8> levels = {0.01, 1.0, 0.01, 0.01, 0.01, 1.0, 0.01, 0.01};
        levels[c.Other] = std::pow(10.0, c.OtherDb / 20);
        EXPECT_EQ(KeyByGroups(levels), c.Key);
    }
}

TEST(ToneGroupsTest, RivalWithinTheMarginInEitherGroup) {
    std::array<double, 8> powers;
    powers.fill(0.001);
    powers[1] = 1; // key 5: row 770 Hz
    powers[5] = 4; //        column 1336 Hz
    EXPECT_FALSE(RivalInGroups(powers, '5', GroupMargin));
    for (const int rival : {0, 2, 3, 4, 6, 7}) {
        const double own = rival < 4 ? powers[1] : powers[5];
        std::array<double, 8> p = powers;
        p[rival] = 0.99 * GroupMargin * own;
        EXPECT_FALSE(RivalInGroups(p, '5', GroupMargin)) << rival;
        p[rival] = GroupMargin * own;
        EXPECT_TRUE(RivalInGroups(p, '5', GroupMargin)) << rival;
        EXPECT_FALSE(RivalInGroups(p, '5', 1.01 * GroupMargin)) << rival;
    }
}
