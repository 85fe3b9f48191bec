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
        {"column 9 dB above", 0, 0, 9, true},
        {"no column tone", 0, 0, -200, true},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.What);
        const TPcm key = ToPcm(TonePair(770 * (1 + c.LowShare) + c.LowHz, 1336, 8000,
                                        8000 * std::pow(10.0, c.ColumnDb / 20), 0.05));
        EXPECT_EQ(LoneKeyCheckRejects(key, '5'), c.Rejected);
    }
}
