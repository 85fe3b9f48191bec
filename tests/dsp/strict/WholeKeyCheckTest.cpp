// The check of a key against the measurement of its tones: pitch, loudness and octave, and its
// own tones found where they sound unbroken.
#include "dsp/strict/WholeKeyCheck.h"

#include "tests/support/DtmfSynth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

TEST(WholeKeyCheckTest, RefusesTonesOffPitchTooQuietOrAnOctaveApart) {
    struct TCase {
        const char *What;
        double LowHz, HighHz; // key 6: 770 and 1477 Hz
        double Dbfs;          // each tone's level
        bool Rejected;
    };
    const TCase cases[] = {
        {"on pitch", 770, 1477, -20, false},
        {"row 2.4 % low", 770 * 0.976, 1477, -20, false},
        {"row 2.6 % low", 770 * 0.974, 1477, -20, true},
        {"column 2.6 % high", 770, 1477 * 1.026, -20, true},
        {"at -44 dBFS", 770, 1477, -44, false},
        {"at -47 dBFS", 770, 1477, -47, true},
        // both within 2.5 %, and the column tone exactly twice the row tone: a note and its octave
        {"an octave apart", 770 * 0.98, 2 * 770 * 0.98, -20, true},
        {"0.6 % short of an octave", 770 * 0.98, 1500, -20, false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.What);
        const double amplitude = 32768 * std::pow(10.0, c.Dbfs / 20);
        const TPcm key = ToPcm(TonePair(c.LowHz, c.HighHz, amplitude, amplitude, 0.06));
        EXPECT_EQ(WholeKeyCheckRejects(key, '6'), c.Rejected);
    }
}

TEST(WholeKeyCheckTest, RefusesAKeyWhoseOwnToneIsNotFoundWhereItSoundsUnbroken) {
    struct TCase {
        const char *What;
        TSignal Key; // key 6: 770 and 1477 Hz
        bool Rejected;
    };
    // 15 ms of the key, a dip of 6 ms (a lost codec frame), 20 ms more: measured across the dip,
    // each tone's peak splits in two, 3 % either side
    TSignal dipped = TonePair(770, 1477, 8000, 8000, 0.041);
    std::fill(dipped.begin() + SamplesIn(0.015), dipped.begin() + SamplesIn(0.021), 0.0);
    // a component 6 dB over the row tone and 5 % above it, one lobe with it over 60 ms
    TSignal beside = TonePair(770, 1477, 4000, 8000, 0.06);
    Mix(beside, Tone(770 * 1.05, 8000, 0.06));
    // the row tone 4 % low, where a receiver must refuse it; the column tone in one lobe with
    // another as loud 3 % above it, so that the strongest component there is no tone's peak
    TSignal unresolved = TonePair(770 * 0.96, 1477, 8000, 8000, 0.06);
    Mix(unresolved, Tone(1477 * 1.03, 8000, 0.06));
    const TCase cases[] = {
        {"no column tone", TonePair(770, 1477, 8000, 0, 0.06), true},
        {"a dip inside", dipped, false},
        {"the row tone in one lobe with a louder component 5 % above", beside, true},
        {"the row tone 4 % low beside an unresolved column tone", unresolved, true},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(WholeKeyCheckRejects(ToPcm(c.Key), '6'), c.Rejected);
    }
}
