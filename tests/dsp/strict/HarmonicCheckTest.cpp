// The check that a key is not two harmonics of a voice: vowels whose harmonics
// sit on a key's tones, with their neighbours at several levels, against the
// key alone.
#include "dsp/strict/HarmonicCheck.h"

#include "dsp/ToneDetector.h"

#include "tests/support/DtmfSynth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

struct THarmonic {
    int Number;     // of the pitch
    double LevelDb; // against the harmonics on the key's tones
};

// 2048 samples of the given harmonics of pitchHz, those at 0 dB with amplitude 8000.
TPcm Vowel(double pitchHz, const std::vector<THarmonic> &harmonics) {
    TSignal s = Pause(2 * BlockSeconds);
    for (const THarmonic &h : harmonics) {
        Mix(s, Tone(h.Number * pitchHz, 8000 * std::pow(10.0, h.LevelDb / 20.0), 2 * BlockSeconds,
                    0.7 * h.Number));
    }
    return ToPcm(s);
}

} // namespace

TEST(HarmonicCheckTest, RefusesTwoHarmonicsOfAVoiceOnlyWhenTheirNeighboursSoundToo) {
    struct TCase {
        const char *What;
        double PitchHz;
        std::vector<THarmonic> Harmonics;
        int Low, High; // the key's tone indices
        bool Rejected;
    };
    // 122.4 Hz: harmonics 7 and 12 lie 0.6 % from 852 and 1477 Hz (the key 9). 77.7 Hz: harmonics
    // 11 and 19 lie as close. 236 Hz: harmonics 4 and 5 lie on 941 Hz and 2.4 % under 1209 Hz
    // (the key *), and have only two neighbours.
    const TCase cases[] = {
        {"the key alone", 852.0 / 7, {{7, 0}, {12, 0}}, 2, 6, false},
        {"neighbours 8 dB below",
         122.4,
         {{6, -8}, {7, 0}, {8, -8}, {11, -8}, {12, 0}, {13, -8}},
         2,
         6,
         true},
        {"neighbours 24 dB below",
         122.4,
         {{6, -24}, {7, 0}, {8, -24}, {11, -24}, {12, 0}, {13, -24}},
         2,
         6,
         false},
        {"three of four neighbours",
         122.4,
         {{6, -8}, {7, 0}, {8, -8}, {11, -8}, {12, 0}, {13, -20}},
         2,
         6,
         true},
        {"two of four neighbours",
         122.4,
         {{6, -8}, {7, 0}, {8, -20}, {11, -20}, {12, 0}, {13, -8}},
         2,
         6,
         false},
        {"a pitch under 100 Hz",
         77.7,
         {{10, -8}, {11, 0}, {12, -8}, {18, -8}, {19, 0}, {20, -8}},
         2,
         6,
         false},
        {"neighbouring harmonics on the tones",
         236,
         {{3, -10}, {4, 0}, {5, 0}, {6, -10}},
         3,
         4,
         true},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.What);
        const TPcm samples = Vowel(c.PitchHz, c.Harmonics);
        EXPECT_EQ(HarmonicCheckRejects(samples, KeyTable[c.Low * 8 + c.High]), c.Rejected);
    }
}

TEST(HarmonicCheckTest, NeighboursOfAVoicesHarmonicsCountFrom20DbBelowWhereTheyStandOut) {
    // 154 Hz: harmonics 5 and 8 lie on 770 Hz and 1.9 % over 1209 Hz (the key 4). A voice's
    // harmonics are exact multiples of its pitch; so their neighbours count from 20 dB below, if
    // they stand 9 dB above the spectrum halfway to the next harmonics (as a voice's do, and a
    // codec's noise beside a key does not).
    const std::vector<THarmonic> voice = {{4, -16}, {5, 0}, {6, -16}, {7, -16}, {8, 0}, {9, -16}};
    EXPECT_TRUE(HarmonicCheckRejects(Vowel(154, voice), '4'));
    EXPECT_FALSE(HarmonicCheckRejects(
        Vowel(154, {{4, -24}, {5, 0}, {6, -24}, {7, -24}, {8, 0}, {9, -24}}), '4'));
    // The same neighbours in a spectrum as full between them (tones halfway, 2 dB under them).
    TSignal dense = Pause(2 * BlockSeconds);
    const TPcm harmonics = Vowel(154, voice);
    for (std::size_t i = 0; i < harmonics.size(); ++i) {
        dense[i] = harmonics[i];
    }
    for (const double k : {3.5, 4.5, 5.5, 6.5, 7.5, 8.5, 9.5}) {
        Mix(dense, Tone(k * 154.0, 8000 * std::pow(10.0, -18.0 / 20.0), 2 * BlockSeconds, k));
    }
    EXPECT_FALSE(HarmonicCheckRejects(ToPcm(dense), '4'));
}
