// The check of a key against the measurement of its tones: pitch, loudness and octave.
#include "dsp/strict/WholeKeyCheck.h"

#include "tests/support/DtmfSynth.h"

#include <gtest/gtest.h>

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

TEST(WholeKeyCheckTest, KeyWhoseToneTheMeasurementCannotFindIsLeftToTheOtherChecks) {
    // A key over speech may hide a tone from the measurement (a stronger harmonic beside it);
    // the windows have judged that tone already, so this check does not refuse the key for it.
    const TPcm key = ToPcm(TonePair(770, 1477, 8000, 0, 0.06));
    EXPECT_FALSE(WholeKeyCheckRejects(key, '6'));
}
