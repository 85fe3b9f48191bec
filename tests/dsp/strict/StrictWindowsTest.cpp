// Strict mode's half-overlapped windows and its checks in the signal: short
// bursts refused, a dip inside a tone written once, real repeats kept apart,
// a key seen around windows a third tone spoils, and the line's stamp after the
// same quiet time as in the faithful mode.
#include "dsp/DecodingEngine.h"

#include "tests/support/DtmfSynth.h"
#include "tests/support/MemoHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

const std::string AllKeys = "123A456B789C*0#D";

// The key with its tones interrupted: on, off for offMs, on again.
TSignal Interrupted(char key, double firstMs, double offMs, double secondMs) {
    TSignal s = Pause(0.1);
    Append(s, Key(key, firstMs / 1000));
    Append(s, Pause(offMs / 1000));
    // The second part goes on with the phase where the first stopped, as a sender's would.
    TSignal rest = Key(key, (offMs + secondMs) / 1000);
    rest.erase(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(SamplesIn(offMs / 1000)));
    Append(s, rest);
    Append(s, Pause(0.15));
    return s;
}

// The key with its first loudSeconds 14 dB louder than the rest, as a codec's overshoot leaves it.
TSignal Sinking(char key, double loudSeconds, double seconds) {
    TSignal tone = Key(key, seconds, {.Amplitude = 16000});
    for (std::size_t i = SamplesIn(loudSeconds); i < tone.size(); ++i) {
        tone[i] *= 0.2;
    }
    return tone;
}

// The signal with quiet before and after it.
TSignal Alone(const TSignal &signal) {
    TSignal s = Pause(0.1);
    Append(s, signal);
    Append(s, Pause(0.15));
    return s;
}

} // namespace

TEST(StrictWindowsTest, BurstsShorterThan20MsAreRefusedAnd25MsAccepted) {
    struct TCase {
        double Ms;
        bool Written;
    };
    const TCase cases[] = {{5, false}, {10, false}, {15, false}, {25, true}, {40, true}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Ms);
        EXPECT_EQ(DecodeKeys(KeyBursts(c.Ms / 1000), false, true), c.Written ? AllKeys : "");
    }
}

TEST(StrictWindowsTest, ShortDipInsideATonesIsOneKey) {
    // Dips of a lost or smeared codec frame at several places in the tone, for several keys.
    for (const char key : std::string("15#D")) {
        for (const double first : {15.0, 30.0, 47.0, 80.0}) {
            for (const double off : {1.0, 3.0, 6.0}) {
                SCOPED_TRACE(testing::Message() << key << " " << first << " ms, dip " << off);
                EXPECT_EQ(DecodeKeys(Interrupted(key, first, off, 60), false, true),
                          std::string(1, key));
            }
        }
    }
}

TEST(StrictWindowsTest, KeyWhoseMiddleWindowsAThirdToneSpoilsIsStillWritten) {
    // A 45 ms key with a third tone as loud as its tones from 10 to 35 ms, as a syllable over it:
    // it spoils two windows, and only one window before and one after show the key.
    for (const char key : std::string("15")) {
        SCOPED_TRACE(key);
        TSignal tone = Key(key, 0.045);
        TSignal third = Pause(0.01);
        Append(third, Tone(1031.25, TKeyShape{}.Amplitude, 0.025));
        Mix(tone, third);
        EXPECT_EQ(DecodeKeys(Alone(tone), false, true), std::string(1, key));
    }
}

TEST(StrictWindowsTest, KeySeenInOneWindowIsWrittenUnlessSomethingLouderSoundsOverIt) {
    // A 45 ms key under a third tone for its first 35 ms, so that only its last window shows it:
    // as loud as the key's tones, the third tone leaves them the loudest over the key; 4 dB
    // louder, it does not.
    struct TCase {
        double ThirdDb;
        bool Written;
    };
    for (const char key : std::string("15")) {
        for (const TCase c : {TCase{0, true}, TCase{4, false}}) {
            SCOPED_TRACE(testing::Message() << key << ", third tone " << c.ThirdDb << " dB");
            TSignal tone = Key(key, 0.045);
            Mix(tone, Tone(1031.25, TKeyShape{}.Amplitude * std::pow(10.0, c.ThirdDb / 20), 0.035));
            EXPECT_EQ(DecodeKeys(Alone(tone), false, true), c.Written ? std::string(1, key) : "");
        }
    }
}

TEST(StrictWindowsTest, UpToTwoEmptyWindowsBetweenTwoSightingsOfAKeyArePassedOver) {
    // Key 5 under a third tone 4 dB louder than its tones from 10 ms into it, the key lasting
    // 10 ms past the third tone: one window shows it before, one after, and the third tone
    // empties the windows between. Louder than the key, it makes the key fail as one seen once.
    struct TCase {
        double ThirdMs;
        bool Written; // two empty windows passed over; three are not
    };
    for (const TCase c : {TCase{20, true}, TCase{25, true}, TCase{30, false}, TCase{35, false}}) {
        SCOPED_TRACE(testing::Message() << "third tone " << c.ThirdMs << " ms");
        TSignal tone = Key('5', (c.ThirdMs + 20) / 1000);
        TSignal third = Pause(0.01);
        Append(third,
               Tone(1031.25, TKeyShape{}.Amplitude * std::pow(10.0, 4.0 / 20), c.ThirdMs / 1000));
        Mix(tone, third);
        EXPECT_EQ(DecodeKeys(Alone(tone), false, true), c.Written ? "5" : "");
    }
}

TEST(StrictWindowsTest, SameKeyAfterARealGapIsTwoKeys) {
    for (const char key : AllKeys) {
        for (const double gap : {30.0, 40.0}) {
            SCOPED_TRACE(testing::Message() << key << " gap " << gap);
            EXPECT_EQ(DecodeKeys(Interrupted(key, 40, gap, 40), false, true), std::string(2, key));
        }
    }
}

TEST(StrictWindowsTest, KeyWhoseOnsetOvershootsIsWritten) {
    // A codec's overshoot at the key's onset: its first 6 ms 14 dB louder than the 44 ms after.
    for (const char key : AllKeys) {
        SCOPED_TRACE(key);
        EXPECT_EQ(DecodeKeys(Alone(Sinking(key, 0.006, 0.05)), false, true), std::string(1, key));
    }
}

TEST(StrictWindowsTest, ToneThatSinksAfterItsOnsetIsOneKey) {
    // The key's first 30 ms 14 dB louder than the 70 ms after; a tone 170 Hz under its column
    // tone where it sinks refuses a window or two, and the windows after show the key again,
    // weaker than where it was first written.
    for (const char key : AllKeys) {
        SCOPED_TRACE(key);
        TSignal tone = Sinking(key, 0.03, 0.1);
        TSignal beside = Pause(0.03);
        Append(beside, Tone(KeyFrequencies(key).second - 170, 6400, 0.015));
        Mix(tone, beside);
        EXPECT_EQ(DecodeKeys(Alone(tone), false, true), std::string(1, key));
    }
}

TEST(StrictWindowsTest, KeyOverAHeldKeyLeavesItOneKey) {
    struct TCase {
        char Over;            // the key sounding over the held key 1
        double AtSeconds, Ms; // where and how long
        double OverDb;        // its level against the held key's
    };
    const TCase cases[] = {{'9', 1.0, 100, 7.5}, {'9', 2.0, 300, 7.5}, {'5', 1.5, 100, 7.5}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Over << " at " << c.AtSeconds << " s");
        TSignal signal = Pause(0.2);
        Append(signal, Key('1', 4.0, {.Amplitude = 4900}));
        TSignal over = Pause(c.AtSeconds);
        Append(over, Key(c.Over, c.Ms / 1000, {.Amplitude = 4900 * std::pow(10, c.OverDb / 20)}));
        Mix(signal, over);
        Append(signal, Pause(0.2));
        EXPECT_EQ(DecodeKeys(signal, false, true), std::string("1") + c.Over);
    }
}

TEST(StrictWindowsTest, TwoWindowsPerBlockHalfABlockApart) {
    TMemoHost host;
    TDecodingEngine engine(host);
    engine.SetStrict(true);
    const std::vector<TBlockSamples> blocks = ToBlocks(ToPcm(KeyBursts(0.06)));
    engine.ProcessBlock(AsBuffer(blocks[0]));
    ASSERT_EQ(engine.LastBlock().WindowCount, 1) << "no window reaches before the first block";
    EXPECT_EQ(engine.LastBlock().Windows[0].Start, 0);
    std::string written;
    for (std::size_t b = 1; b < blocks.size(); ++b) {
        engine.ProcessBlock(AsBuffer(blocks[b]));
        const TBlockReport &r = engine.LastBlock();
        ASSERT_EQ(r.WindowCount, 2);
        const auto start = static_cast<std::int64_t>(b * BlockSamples);
        EXPECT_EQ(r.Windows[0].Start, start - BlockSamples / 2);
        EXPECT_EQ(r.Windows[1].Start, start);
        for (int w = 0; w < r.WindowCount; ++w) {
            if (r.Windows[w].Written != ' ') {
                written += r.Windows[w].Written;
            }
        }
    }
    EXPECT_EQ(written, AllKeys);
    EXPECT_EQ(host.Text, ">" + AllKeys);
}

TEST(StrictWindowsTest, StampFallsDueAfterTheSameQuietTimeAsInFaithfulMode) {
    // A key, then silence: both modes close the line 51 blocks (102 windows) after the key.
    const std::vector<TBlockSamples> blocks = ToBlocks(ToPcm(KeySequence("7", 0.08, 2.0)));
    for (const bool strict : {false, true}) {
        SCOPED_TRACE(strict);
        TMemoHost host;
        TDecodingEngine engine(host);
        engine.SetStrict(strict);
        int writtenAt = -1, stampedAt = -1, stamps = 0;
        for (std::size_t b = 0; b < blocks.size(); ++b) {
            engine.ProcessBlock(AsBuffer(blocks[b]));
            const TBlockReport &r = engine.LastBlock();
            writtenAt = r.Written != ' ' ? static_cast<int>(b) : writtenAt;
            if (r.Stamped) {
                stampedAt = static_cast<int>(b);
                ++stamps;
                if (strict) {
                    // The window 102 windows after the one that wrote.
                    EXPECT_TRUE(r.Windows[0].Stamped != r.Windows[1].Stamped);
                }
            }
        }
        ASSERT_GE(writtenAt, 0);
        EXPECT_EQ(stamps, 1);
        EXPECT_EQ(stampedAt - writtenAt, 51);
        EXPECT_EQ(host.Text, std::string(">7 : ") + FixedStamp + "\n>");
    }
}
