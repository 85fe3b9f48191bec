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
    double Number;  // of the pitch (a fraction: off the harmonic)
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

TEST(HarmonicCheckTest, RefusesTwoHarmonicsOutOfAVoicesWholeSeries) {
    // Through a low-rate codec a vowel keeps its harmonics where its formants lift them: the
    // neighbours of the tones may be weak, but a row of them from the pitch up sounds. The tones
    // (at 0 dB) lie a little off their harmonics, as a codec leaves them.
    struct TCase {
        const char *What;
        double PitchHz;
        std::vector<THarmonic> Others; // the harmonics beside the tones
        int Low, High;                 // the tones' harmonic numbers
        double LowOffPct, HighOffPct;  // how far each tone lies from its harmonic
        char Key;
        bool Rejected;
    };
    // 154 Hz: harmonics 5 and 8 lie on 770 Hz and 1.9 % over 1209 Hz (the key 4).
    const std::vector<THarmonic> series = {{1, -8},  {2, -2},  {3, -12}, {4, -10},
                                           {6, -14}, {7, -13}, {9, -24}};
    std::vector<THarmonic> quieter = series;
    quieter[1].LevelDb = -6;
    const TCase cases[] = {
        {"a vowel's series", 154, series, 5, 8, 0.3, -0.3, '4', true},
        {"the tones 6 dB above their loudest neighbour", 154, quieter, 5, 8, 0.3, -0.3, '4', false},
        {"a tone 0.8 % off the series, as a key over a voice", 154, series, 5, 8, 0.8, 0.4, '4',
         false},
        {"four of seven harmonics",
         154,
         {{1, -8}, {2, -2}, {3, -12}, {7, -13}},
         5,
         8,
         0.3,
         -0.3,
         '4',
         false},
        // 86.6 Hz: harmonics 8 and 14 lie 0.6 % under 697 and 0.3 % over 1209 Hz (the key 1).
        // Those next to the tones of twice that pitch (6, 10, 12) are faint.
        {"a pitch under 100 Hz",
         86.6,
         {{2, -8},
          {3, -4},
          {4, -2},
          {5, -6},
          {6, -25},
          {7, -6},
          {9, -8},
          {10, -25},
          {11, -12},
          {12, -25},
          {13, -10},
          {15, -14}},
         8,
         14,
         0.3,
         -0.3,
         '1',
         true},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.What);
        std::vector<THarmonic> harmonics = c.Others;
        harmonics.push_back({c.Low * (1.0 + c.LowOffPct / 100.0), 0});
        harmonics.push_back({c.High * (1.0 + c.HighOffPct / 100.0), 0});
        EXPECT_EQ(HarmonicCheckRejects(Vowel(c.PitchHz, harmonics), c.Key), c.Rejected);
    }
}
