// The check of a key seen in one window only: its tones' pitch and twist over the
// whole key, against the limits it keeps, and a tone a codec broke up.
#include "dsp/LoneKeyCheck.h"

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
        EXPECT_EQ(LoneKeyCheckRejects(key.data(), key.size(), 1, 5), c.Rejected);
    }
}

TEST(LoneKeyCheckTest, ColumnToneBrokenUpNearItsStartIsMeasuredOverTheLaterHalf) {
    // A 50 ms key whose column tone stops for 8 ms and comes back with its phase turned over, as a
    // codec that had not settled on it leaves it: over the whole key it is no clean peak. Broken
    // 12 ms in, the later half shows it whole; 30 ms in, neither half that is looked at does.
    struct TCase {
        double BreakSeconds;
        bool Rejected;
    };
    for (const TCase c : {TCase{0.012, false}, TCase{0.030, true}}) {
        SCOPED_TRACE(c.BreakSeconds);
        TSignal key = Tone(770, 8000, 0.05);
        TSignal column = Tone(1336, 8000, c.BreakSeconds);
        Append(column, Pause(0.008));
        TSignal after = Tone(1336, 8000, 0.05, 3.14159265358979);
        after.erase(after.begin(), after.begin() + static_cast<std::ptrdiff_t>(column.size()));
        Append(column, after);
        Mix(key, column);
        const TPcm samples = ToPcm(key);
        EXPECT_EQ(LoneKeyCheckRejects(samples.data(), samples.size(), 1, 5), c.Rejected);
    }
}
