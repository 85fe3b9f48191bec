// The check of a key seen in one window only: its tones' pitch and twist over the
// whole key, against the limits it keeps.
#include "dsp/strict/LoneKeyCheck.h"

#include "tests/support/DtmfSynth.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(LoneKeyCheckTest, KeepsKeysOnPitchWithATwistAReceiverTakes) {
    struct TCase {
        const char *What;
        double LowShare, LowHz; // the row tone off by LowShare of 770 Hz and LowHz more
        double ColumnDb;        // the column tone against the row tone
        bool Rejected;
    };
    const TCase cases[] = {
        {"on pitch", 0, 0, 0, false},
        {"1.5 % + 1.5 Hz high", 0.015, 1.5, 0, false},
        {"1.5 % + 1.5 Hz low", -0.015, -1.5, 0, false},
        {"2.5 % high", 0.025, 0, 0, true},
        {"column 10 dB below", 0, 0, -10, false},
        {"column 14 dB below", 0, 0, -14, true},
        {"column 9 dB above", 0, 0, 9, false},
        {"column 11 dB above", 0, 0, 11, true},
        {"no column tone", 0, 0, -200, true},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.What);
        const TPcm key = ToPcm(TonePair(770 * (1 + c.LowShare) + c.LowHz, 1336, 8000,
                                        8000 * std::pow(10.0, c.ColumnDb / 20), 0.05));
        EXPECT_EQ(LoneKeyCheckRejects(key, '5'), c.Rejected);
    }
}

TEST(LoneKeyCheckTest, RefusesAKeyUnderALouderSoundUpTo2KhzAndNotAbove) {
    // Key 5 under a steady tone 3 dB louder than its tones, at frequencies near the top of the
    // band the comparison scans: within it the key is refused, above it (where the block filter
    // already clears) it is not.
    struct TCase {
        double Hz;
        bool Rejected;
    };
    for (const TCase c : {TCase{1550, true}, TCase{1800, true}, TCase{1950, true},
                          TCase{2150, false}, TCase{2400, false}}) {
        SCOPED_TRACE(c.Hz);
        TSignal s = TonePair(770, 1336, 8000, 8000, 0.08);
        Mix(s, Tone(c.Hz, 8000 * std::pow(10.0, 3.0 / 20), 0.08));
        const TPcm key = ToPcm(s);
        EXPECT_EQ(LoneKeyCheckRejects(key, '5'), c.Rejected);
    }
}
