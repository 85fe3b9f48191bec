// Strict mode through the whole engine: keys that must survive the checks, a third
// tone and voiced sounds that must not, and proof that its windows see what the
// faithful chain sees and that the checks only ever turn keys into spaces.
#include "dsp/DecodingEngine.h"

#include "dsp/ToneDetector.h"
#include "tests/support/DtmfSynth.h"
#include "tests/support/MemoHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

const std::string AllKeys = "123A456B789C*0#D";

double Db(double db) { return std::pow(10.0, db / 20.0); }

// A voiced sound: the given harmonics of a pitch gliding from fromHz to toHz at the given
// relative amplitudes in dB, in syllables of syllableSeconds (a sin^2 swell, 0 for a
// steady sound), scaled so that its RMS over the whole is rms.
TSignal Voiced(double seconds, double fromHz, double toHz, const std::vector<int> &harmonics,
               const std::vector<double> &levelsDb, double rms, double syllableSeconds = 0) {
    TSignal s(SamplesIn(seconds));
    double phase = 0.0, power = 0.0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double pitch = fromHz + (toHz - fromHz) * static_cast<double>(i) / s.size();
        phase += TwoPi * pitch / SynthRate;
        double v = 0.0;
        for (std::size_t h = 0; h < harmonics.size(); ++h) {
            v += Db(levelsDb[h]) * std::sin(harmonics[h] * phase + static_cast<double>(h));
        }
        if (syllableSeconds > 0) {
            const double swell =
                std::sin(TwoPi / 2 * static_cast<double>(i) / SynthRate / syllableSeconds);
            v *= swell * swell;
        }
        s[i] = v;
        power += v * v;
    }
    const double scale = rms / std::sqrt(power / s.size());
    for (double &v : s) {
        v *= scale;
    }
    return s;
}

} // namespace

TEST(StrictModeTest, KeysOverAVoiceTenDbBelowAreWritten) {
    // Syllables of 0.3 s whose fourth harmonic (a pitch gliding from 110 to 160 Hz) carries most
    // of the voice: at each syllable's peak it comes within about 5 dB of the key's tones, as
    // vowels of speech 10 dB below the keys on average do.
    const std::vector<int> harmonics = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    const std::vector<double> levels = {-18, -18, -6, 0, -6, -18, -18, -18, -18, -18};
    const TKeyShape shape;
    const double keyRms =
        shape.Amplitude * std::sqrt((1.0 + Db(shape.TwistDb) * Db(shape.TwistDb)) / 2.0);
    TSignal signal = KeySequence(AllKeys + AllKeys, 0.05, 0.05);
    Mix(signal, Voiced(static_cast<double>(signal.size()) / SynthRate, 110, 160, harmonics, levels,
                       keyRms * Db(-10), 0.3));
    EXPECT_EQ(DecodeKeys(signal, false, true), AllKeys + AllKeys);
}

TEST(StrictModeTest, KeysOverAVowelLouderThanThemAwayFromTheirTonesAreWritten) {
    // A low voice (90 to 110 Hz) whose third harmonic, 270 to 330 Hz, peaks about 1 dB over each
    // key tone in every syllable, its other harmonics 20 dB lower.
    const std::vector<int> harmonics = {1, 2, 3, 4, 5, 6};
    const std::vector<double> levels = {-20, -20, 0, -20, -26, -26};
    TSignal signal = KeySequence(AllKeys + AllKeys, 0.05, 0.05);
    Mix(signal, Voiced(static_cast<double>(signal.size()) / SynthRate, 90, 110, harmonics, levels,
                       TKeyShape{}.Amplitude * Db(-6), 0.3));
    EXPECT_EQ(DecodeKeys(signal, false, true), AllKeys + AllKeys);
}

TEST(StrictModeTest, KeyWhoseColumnToneACodecWeakenedIsFoundByItsGroups) {
    // The column tone twistDb under the row tone, and beside the row tone the neighbouring row
    // tone neighbourDb under it (a voice's harmonic, or what a codec leaves): the ranking of all
    // eight tones sees no key, but each tone still stands out in its own group.
    struct TCase {
        double TwistDb, NeighbourDb;
        bool Written;
    };
    const TCase cases[] = {{-9, -10, true}, {-11, -12, true}, {-9, -6, false}, {-16, -18, false}};
    for (const char key : std::string("48C#")) {
        const auto [low, high] = KeyFrequencies(key);
        const double neighbour = low == 697 ? 770 : low - 80;
        for (const TCase &c : cases) {
            SCOPED_TRACE(testing::Message()
                         << key << " twist " << c.TwistDb << " neighbour " << c.NeighbourDb);
            TSignal signal = Pause(0.1);
            TSignal tone = TonePair(low, high, 8000, 8000 * Db(c.TwistDb), 0.06);
            Mix(tone, Tone(neighbour, 8000 * Db(c.NeighbourDb), 0.06));
            Append(signal, tone);
            Append(signal, Pause(0.15));
            EXPECT_EQ(DecodeKeys(signal, false, false), "") << "the ranking finds it";
            EXPECT_EQ(DecodeKeys(signal, false, true), c.Written ? std::string(1, key) : "");
        }
    }
}

TEST(StrictModeTest, VoicedSoundWhoseHarmonicsPassAKeysTonesIsNoKey) {
    // Harmonics 4 and 7 of a pitch gliding from 165 to 185 Hz pass 697 and 1209 Hz together (the
    // key 1), with the other harmonics of a voice 4 to 14 dB below the stronger: far enough from
    // other keypad tones for the faithful mode, but too much beside the key for strict mode.
    const TSignal signal =
        Voiced(0.6, 165, 185, {2, 3, 4, 5, 6, 7, 8}, {-6, -4, 0, -12, -5, -2, -14}, 5000);
    EXPECT_EQ(DecodeKeys(signal, false, false), "1") << "the faithful mode takes it as a key";
    EXPECT_EQ(DecodeKeys(signal, false, true), "");
}

TEST(StrictModeTest, VowelWithHarmonicsOnAKeysTonesIsNoKey) {
    // A steady vowel at 122.4 Hz whose harmonics 7 and 12 lie on 852 and 1477 Hz (the key 9), its
    // other harmonics 6 to 20 dB below them: held for 0.3 s; a 50 ms syllable; and 0.3 s under a
    // louder third tone for its first 60 ms, so that its tones have sounded long enough to be
    // written at once when the windows first show them.
    const std::vector<int> harmonics = {2, 3, 5, 6, 7, 8, 11, 12, 13};
    const std::vector<double> levels = {-10, -10, -16, -7, 0, -11, -10, 0, -7};
    struct TCase {
        double Seconds, ThirdSeconds;
    };
    for (const TCase c : {TCase{0.3, 0}, TCase{0.05, 0}, TCase{0.3, 0.06}}) {
        SCOPED_TRACE(testing::Message() << c.Seconds << " s, third tone " << c.ThirdSeconds);
        TSignal vowel = Voiced(c.Seconds, 122.4, 122.4, harmonics, levels, 4000);
        Mix(vowel, Tone(1031.25, 8000, c.ThirdSeconds));
        TSignal signal = Pause(0.1);
        Append(signal, vowel);
        Append(signal, Pause(0.2));
        EXPECT_EQ(DecodeKeys(signal, false, false), "9") << "the faithful mode takes it as a key";
        EXPECT_EQ(DecodeKeys(signal, false, true), "");
    }
}

TEST(StrictModeTest, ThirdToneNearTheKeyLevelTurnsTheKeyIntoNothing) {
    struct TCase {
        double ThirdDb;
        const char *Faithful, *Strict;
    };
    // 1031.25 Hz falls on a bin centre, far from 697 and 1209 Hz.
    const TCase cases[] = {{-2, "1", ""}, {-4, "1", "1"}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.ThirdDb);
        TSignal signal = Key('1', 0.2);
        Mix(signal, Tone(1031.25, TKeyShape{}.Amplitude * Db(c.ThirdDb), 0.2));
        Append(signal, Pause(0.1));
        EXPECT_EQ(DecodeKeys(signal, false, false), c.Faithful);
        EXPECT_EQ(DecodeKeys(signal, false, true), c.Strict);
    }
}

TEST(StrictModeTest, KeepsEveryKeyTheFaithfulModeDecodes) {
    struct TCase {
        const char *Name;
        TKeyShape Shape;
        double SnrDb; // 0: no noise
        bool Agc;
    };
    const TCase cases[] = {
        {"clean", {}, 0, false},
        {"clean, AGC", {}, 0, true},
        {"SNR 10 dB", {}, 10, false},
        {"SNR 10 dB, AGC", {}, 10, true},
        {"twist -4 dB", {.TwistDb = -4}, 0, false},
        {"twist +6 dB", {.TwistDb = 6}, 0, false},
        {"offset -1.5 %", {.FrequencyOffset = -0.015}, 0, false},
        {"offset +1.5 %", {.FrequencyOffset = 0.015}, 0, false},
        {"quiet", {.Amplitude = 300}, 0, false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TSignal signal = KeySequence(AllKeys, 0.08, 0.08, c.Shape);
        if (c.SnrDb != 0) {
            AddWhiteNoise(signal, NoiseRmsForSnr(c.Shape, c.SnrDb), 7);
        }
        EXPECT_EQ(DecodeKeys(signal, c.Agc, false), AllKeys);
        EXPECT_EQ(DecodeKeys(signal, c.Agc, true), AllKeys);
    }
}

TEST(StrictModeTest, WindowsSeeWhatTheFaithfulChainSeesAndChecksOnlyTurnKeysIntoSpaces) {
    // Keys, a chord that brushes the key tones, an off-pitch key, and noise, overlapping in places.
    TSignal signal = KeySequence("159D*0", 0.1, 0.15);
    TSignal chord;
    for (const double hz : {700.0, 880.0, 1050.0, 1215.0, 1480.0}) {
        Mix(chord, Tone(hz, 3000, 1.5, hz / 100.0));
    }
    Append(signal, chord);
    Append(signal, TonePair(697 * 1.035, 1336, 8000, 8000, 0.2)); // the key 2 with its low tone off
    Mix(signal, Tone(1020.0, 2500, 0.6));
    AddWhiteNoise(signal, 300, 3);

    TMemoHost faithfulHost, strictHost;
    TDecodingEngine faithful(faithfulHost), strict(strictHost);
    strict.SetStrict(true);
    int rejected = 0;
    char foundInNewestBlock = ' ';
    for (const TBlockSamples &block : ToBlocks(ToPcm(signal))) {
        faithful.ProcessBlock(AsBuffer(block));
        strict.ProcessBlock(AsBuffer(block));
        const TBlockReport &f = faithful.LastBlock();
        const TBlockReport &s = strict.LastBlock();
        ASSERT_EQ(s.Peak, f.Peak);
        ASSERT_GE(s.WindowCount, 1);
        // The newest block is itself a window, which the faithful mode analyses one block later.
        const TWindowReport &last = s.Windows[s.WindowCount - 1];
        ASSERT_EQ(last.Start % BlockSamples, 0);
        ASSERT_EQ(f.Detected, foundInNewestBlock);
        foundInNewestBlock = last.Found;
        for (int w = 0; w < s.WindowCount; ++w) {
            const TWindowReport &window = s.Windows[w];
            if (window.Detected != window.Found && IsKeyCharacter(window.Found)) {
                ASSERT_EQ(window.Detected, ' ');
                ++rejected;
            } else if (window.Detected != window.Found) {
                // Where the ranking sees no key, only a key found by its groups may be added.
                ASSERT_TRUE(IsKeyCharacter(window.Detected)) << window.Found;
            }
        }
    }
    EXPECT_GT(rejected, 0);
    EXPECT_EQ(strictHost.Levels, faithfulHost.Levels);
}

TEST(StrictModeTest, TakesTheTwistAReceiverTakesInEveryWindow) {
    // The column tone from 12 dB below the row tone to 10 dB above it, as the window's tone sums
    // read the two (within a decibel of the truth: at -13 dB two keys of sixteen still pass, at
    // +11 dB one).
    struct TCase {
        double TwistDb;
        bool Written;
    };
    for (const TCase c : {TCase{-11, true}, TCase{-14, false}, TCase{9, true}, TCase{12, false}}) {
        SCOPED_TRACE(c.TwistDb);
        const TSignal signal =
            KeySequence(AllKeys, 0.08, 0.08, {.Amplitude = 4000, .TwistDb = c.TwistDb});
        EXPECT_EQ(DecodeKeys(signal, false, true), c.Written ? AllKeys : "");
    }
}

TEST(StrictModeTest, KeysUnderARadiosSubAudibleToneAreWrittenAndUnderAGlidingOneNot) {
    // A radio's CTCSS tone 12 dB above each key tone, sounding from 0.3 s before the keys; a
    // voice's pitch as loud, gliding up and down, leaves the guard refusing the keys.
    const double keyAmplitude = 4000, lowAmplitude = 4000 * Db(12);
    const auto under = [&](const TSignal &low) {
        TSignal signal = Pause(0.3);
        Append(signal, KeySequence(AllKeys, 0.05, 0.05, {.Amplitude = keyAmplitude}));
        Mix(signal, low);
        return DecodeKeys(signal, false, true);
    };
    for (const double hz : {67.0, 100.0, 151.4, 254.1}) {
        SCOPED_TRACE(hz);
        EXPECT_EQ(under(Tone(hz, lowAmplitude, 2.0)), AllKeys);
    }
    TSignal gliding;
    for (int i = 0; i < 40; ++i) {
        Append(gliding, Tone(150 + 10 * (i % 10), lowAmplitude, 0.05));
    }
    EXPECT_EQ(under(gliding), "");
}

TEST(StrictModeTest, WritesNoKeyItsOwnMeasurementContradicts) {
    // What the windows take for key 6, refused on the measurement of its tones: a note and its
    // octave, both within 2.5 % of the key's tones; the key at -47 dBFS; each written by the
    // faithful mode.
    struct TCase {
        const char *What;
        TSignal Signal;
    };
    const double quiet = 32768 * Db(-47);
    const TCase cases[] = {
        {"a note and its octave", TonePair(770 * 0.98, 2 * 770 * 0.98, 8000, 8000, 0.4)},
        {"at -47 dBFS", TonePair(770, 1477, quiet, quiet, 0.1)},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.What);
        TSignal signal = Pause(0.1);
        Append(signal, c.Signal);
        Append(signal, Pause(0.2));
        EXPECT_NE(DecodeKeys(signal, false, false), "");
        EXPECT_EQ(DecodeKeys(signal, false, true), "");
    }
}

TEST(StrictModeTest, ChordOfTwoNotesOnAKeysTonesIsNoKey) {
    // Two sustained notes 1 % under key 2's tones, each with its second and third partials 4 and
    // 10 dB below it, as an instrument sounds them; the same notes as pure tones are the key.
    const double row = 697 * 0.99, column = 1336 * 0.99;
    const auto chord = [&](double partialDb) {
        TSignal signal = Pause(0.1);
        TSignal notes = TonePair(row, column, 8000, 8000, 0.5);
        for (const double hz : {row, column}) {
            Mix(notes, Tone(2 * hz, 8000 * Db(partialDb), 0.5, 0.4));
            Mix(notes, Tone(3 * hz, 8000 * Db(partialDb - 6), 0.5, 0.9));
        }
        Append(signal, notes);
        Append(signal, Pause(0.2));
        return signal;
    };
    EXPECT_EQ(DecodeKeys(chord(-4), false, false), "2") << "the faithful mode takes it as a key";
    EXPECT_EQ(DecodeKeys(chord(-4), false, true), "");
    EXPECT_EQ(DecodeKeys(chord(-40), false, true), "2");
}
