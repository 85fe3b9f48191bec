// The engine from recorded buffer to transcript: the block handler's filter,
// scaling and stages, the debouncer, the time stamps, and synthesised DTMF
// end to end.
#include "dsp/DecodingEngine.h"

#include "tests/support/DtmfSynth.h"
#include "tests/support/MemoHost.h"
#include "tests/support/ReferenceChain.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Sends blocks of sound through a TDecodingEngine and checks each step on the way to text:
// filtering and scaling, detection one block late, debouncing of the detected characters, and a
// time stamp after enough quiet. The engine carries samples, the candidate key and the quiet count
// from one call to the next, so the order of Feed calls is part of each test. The host holds the
// Agc switch and collects the levels and the text. AcceptKeyTest drives the debouncer directly,
// while DecodeTest runs whole synthesised sounds through the chain.
class EngineTest : public testing::Test {
  protected:
    void Feed(const TBlockSamples &block) { Engine.ProcessBlock(AsBuffer(block)); }
    void FeedSilence(int blocks) {
        for (int b = 0; b < blocks; ++b) {
            Feed(TBlockSamples{});
        }
    }
    static TBlockSamples ToneBlock(double hz, double amplitude) {
        return ToBlocks(ToPcm(Tone(hz, amplitude, BlockSeconds)))[0];
    }
    static TBlockSamples KeyBlock(char key) { return ToBlocks(ToPcm(Key(key, BlockSeconds)))[0]; }
    // Widens each sample before taking its magnitude: -32768 gives 32768, which sixteen bits
    // cannot hold.
    std::int32_t MaxMagnitude() const {
        std::int32_t peak = 0;
        for (const std::int16_t v : Engine.CurrentSamples()) {
            peak = std::max(peak, std::abs(static_cast<std::int32_t>(v)));
        }
        return peak;
    }

    // Must stay declared before Engine, which is built on it: members are constructed in
    // declaration order and destroyed in reverse. A change of Host.Agc between blocks acts on the
    // next Feed.
    TMemoHost Host;
    TDecodingEngine Engine{Host};
};

TEST_F(EngineTest, SilenceAndOutOfBandTonesComeOutAsZero) {
    // Agc makes this the harder check: it divides by no less than 0.01 and multiplies by 29000, so
    // even a filtered residue of 0.000001 would come out as 2.
    for (const bool agc : {false, true}) {
        Host.Agc = agc;
        for (const TBlockSamples &block : {TBlockSamples{}, ToneBlock(3000, 20000)}) {
            Feed(block);
            EXPECT_EQ(MaxMagnitude(), 0) << agc;
            EXPECT_EQ(Host.Levels.back(), 0) << agc;
        }
    }
}

TEST_F(EngineTest, FixedScaleHalvesAnInBandToneAndAgcScalesItToFullScale) {
    const TBlockSamples tone = ToneBlock(1000, 10000);
    Feed(tone);
    EXPECT_NEAR(MaxMagnitude(), 5000, 300); // half, plus the ripple at the block edges
    EXPECT_EQ(Host.Levels.back(), MaxMagnitude());
    Host.Agc = true;
    Feed(tone);
    // The loudest sample is divided by itself, which gives exactly 1, so no tolerance is needed
    // here.
    EXPECT_EQ(MaxMagnitude(), 29000);
    EXPECT_EQ(Host.Levels.back(), 29000);
}

TEST_F(EngineTest, ConstantBlockPassesAtFullWeight) {
    TBlockSamples constant;
    // A constant has only a zero-frequency part, and that comes through whole where the 1000 Hz
    // tone came out at half. The tolerance of 1 covers the cut to an integer.
    constant.fill(-1234);
    Feed(constant);
    for (const std::int16_t v : Engine.CurrentSamples()) {
        ASSERT_LE(std::abs(v + 1234), 1);
    }
}

TEST_F(EngineTest, AgcNeverScalesByLessThanItsFloor) {
    TBlockSamples step{}; // a tiny in-band signal: its filtered peak stays under 0.01
    step[300] = 1;
    step[301] = -1;
    const auto filtered = ReferenceFilter(step);
    Host.Agc = true;
    Feed(step);
    bool anyNonZero = false;
    for (int i = 0; i < BlockSamples; ++i) {
        // Proves that the floor, not the block's own peak, is the divisor below. A filtered 0.005
        // becomes 0.005 / 0.01 * 29000 = 14500; divided by its own peak it would reach 29000.
        ASSERT_LE(std::fabs(filtered[i]), 0.01);
        // Compared exactly, so the order of operations matters: multiplying before dividing could
        // round differently and truncate to a neighbouring integer.
        ASSERT_EQ(Engine.CurrentSamples()[i],
                  static_cast<std::int16_t>(std::trunc(filtered[i] / 0.01 * 29000)));
        anyNonZero = anyNonZero || Engine.CurrentSamples()[i] != 0;
    }
    // Without this the loop could pass on a block of zeros and show nothing about the scale.
    EXPECT_TRUE(anyNonZero);
}

TEST_F(EngineTest, FixedScaleKeepsTheLowSixteenBitsOfAnOvershoot) {
    TBlockSamples pulse; // a narrow dip in a full-scale block overshoots past 32767 when filtered
    pulse.fill(32767);
    std::fill(pulse.begin() + 500, pulse.begin() + 508, std::int16_t{-32768});
    const auto filtered = ReferenceFilter(pulse);
    const int at =
        static_cast<int>(std::max_element(filtered.begin(), filtered.end()) - filtered.begin());
    const auto truncated = static_cast<std::int32_t>(filtered[at]);
    ASSERT_GT(truncated, 32767);
    Feed(pulse);
    // The sample wraps instead of being clipped: a filtered 33000 is stored as 33000 - 65536 =
    // -32536. The reported level is then the peak of the wrapped samples, not of the filtered
    // ones.
    EXPECT_EQ(Engine.CurrentSamples()[at], truncated - 65536);
    EXPECT_EQ(Host.Levels.back(), MaxMagnitude());
}

TEST_F(EngineTest, ShortBufferReplacesOnlyTheRecordedSamples) {
    const TBlockSamples first = ToneBlock(800, 5000);
    const TBlockSamples second = ToneBlock(1200, 7000);
    Feed(first);
    // The buffer is measured in bytes: 1000 bytes hold 500 samples of two bytes. The rest of the
    // raw block keeps the samples of the block before and is not silenced.
    Engine.ProcessBlock(AsBuffer(second).first(1000));
    for (int i = 0; i < BlockSamples; ++i) {
        ASSERT_EQ(Engine.RawBlock()[i], i < 500 ? second[i] : first[i]) << i;
    }
}

TEST_F(EngineTest, QuietBlocksCountsToOneHundredThenWraps) {
    for (int expected = 1; expected <= 100; ++expected) {
        Feed(TBlockSamples{});
        ASSERT_EQ(Engine.QuietBlocks(), expected);
    }
    // Block 101 takes the count from 100 to 0, so a long silence passes through the same counts
    // again.
    Feed(TBlockSamples{});
    EXPECT_EQ(Engine.QuietBlocks(), 0);
}

TEST_F(EngineTest, EachBlockIsAnalysedWhenTheNextArrives) {
    // The first call analyses the zeros the engine starts with, the second the first key block,
    // the third the second key block. A key therefore still shows up in the call that delivers
    // silence.
    Feed(KeyBlock('7'));
    EXPECT_EQ(Engine.LastBlock().Detected, ' ');
    Feed(KeyBlock('7'));
    EXPECT_EQ(Engine.LastBlock().Detected, '7');
    Feed(TBlockSamples{});
    EXPECT_EQ(Engine.LastBlock().Detected, '7');
    Feed(TBlockSamples{});
    EXPECT_EQ(Engine.LastBlock().Detected, ' ');
}

TEST_F(EngineTest, ClearHistoryZeroesOnlyTheStages) {
    Feed(KeyBlock('3'));
    Feed(KeyBlock('3'));
    // Three calls are the least that write a key: with the one-block delay, the second call makes
    // it the candidate and the third repeats it.
    Feed(KeyBlock('3'));
    ASSERT_EQ(Engine.LastBlock().Written, '3');
    const TBlockSamples raw = Engine.RawBlock();
    const std::int32_t quiet = Engine.QuietBlocks();
    Engine.ClearHistory();
    EXPECT_EQ(Engine.PreviousSamples(), TBlockSamples{});
    EXPECT_EQ(Engine.CurrentSamples(), TBlockSamples{});
    EXPECT_EQ(Engine.RawBlock(), raw);
    EXPECT_EQ(Engine.QuietBlocks(), quiet);
    // The debouncer and the pending stamp survive the clearing, so a key written before it still
    // gets its time stamp.
    EXPECT_EQ(Engine.CandidateKey(), '3');
    EXPECT_EQ(Engine.RepeatCount(), 1);
    EXPECT_TRUE(Engine.StampPending());
    Feed(KeyBlock('3'));
    EXPECT_EQ(Engine.LastBlock().Detected, ' ') << "the analysed block is the cleared one";
}

// A key is written at its second appearance in a row and not again while the run lasts, so 200
// fives give one 5. Any other character ends the run, which lets "55.55" write 5 twice, while
// "5656" never repeats and writes nothing. Spaces and dots are not written even when repeated.
TEST(AcceptKeyTest, DebouncesSequencesOfCharacters) {
    const struct {
        std::string In;
        std::string Written; // per block: the key written, or ' '
    } cases[] = {
        {"55", " 5"},
        {"55 55", " 5  5"},
        {"55.55", " 5  5"},
        {"5 5 5", "     "},
        {"5656", "    "},
        {"5566", " 5 6"},
        {"     ", "     "},
        {"..", "  "},
        {"5" + std::string(199, '5'), " 5" + std::string(198, ' ')},
        {"#*#**D", "    * "},
    };
    for (const auto &c : cases) {
        TMemoHost host;
        TDecodingEngine engine(host);
        std::string written;
        for (const char key : c.In) {
            written += engine.AcceptKey(key);
        }
        EXPECT_EQ(written, c.Written) << '"' << c.In << '"';
    }
}

TEST(AcceptKeyTest, FirstCharacterOnlyBecomesTheCandidate) {
    TMemoHost host;
    TDecodingEngine engine(host);
    EXPECT_EQ(engine.CandidateKey(), '\0');
    EXPECT_EQ(engine.AcceptKey('9'), ' ');
    EXPECT_EQ(engine.CandidateKey(), '9');
    EXPECT_EQ(engine.RepeatCount(), 0);
    // The first character replaces the initial '\0' without counting as a change.
    EXPECT_EQ(engine.ChangeCount(), 0);
    EXPECT_EQ(engine.AcceptKey(' '), ' ');
    EXPECT_EQ(engine.AcceptKey(' '), ' ');
    EXPECT_EQ(engine.RepeatCount(), 0) << "spaces are never repeats";
}

TEST_F(EngineTest, StampFollowsFiftyOneQuietBlocksAfterTheLastKey) {
    // Two key blocks are the least that get written. The silent block after them is needed because
    // the second key block is analysed only when another one arrives.
    const auto feedKey = [&](char key) {
        Feed(KeyBlock(key));
        Feed(KeyBlock(key));
        Feed(TBlockSamples{});
        ASSERT_EQ(Engine.LastBlock().Written, key);
    };
    feedKey('1');
    EXPECT_EQ(Host.Text, ">1");
    FeedSilence(48); // 49 quiet blocks since the key
    // The 48 silent blocks and the first two calls in feedKey make 50 blocks without a written
    // key, one short of the 51 that bring a stamp.
    feedKey('2');    // written 50 blocks after the first: same line
    EXPECT_EQ(Host.Text, ">12");
    FeedSilence(50);
    EXPECT_EQ(Host.Text, ">12") << "50 quiet blocks are not enough";
    EXPECT_TRUE(Engine.StampPending());
    Feed(TBlockSamples{});
    EXPECT_TRUE(Engine.LastBlock().Stamped);
    EXPECT_EQ(Host.Text, std::string(">12 : ") + FixedStamp + "\n>");
    EXPECT_FALSE(Engine.StampPending());
    // Long enough for the wrapping quiet count to reach 51 again; the cleared StampPending is what
    // holds back a second stamp.
    FeedSilence(200);
    EXPECT_EQ(Host.Text, std::string(">12 : ") + FixedStamp + "\n>") << "one stamp per group";
}

TEST(TimeStampTest, FormatsDayMonthYearAndTime) {
    const struct {
        TDateTime Time;
        const char *Text;
    } cases[] = {
        {{2024, 3, 5, 9, 7, 2}, "05.03.2024 09:07:02"},
        {{1999, 12, 31, 23, 59, 59}, "31.12.1999 23:59:59"},
        {{987, 1, 1, 0, 0, 0}, "01.01.0987 00:00:00"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(TimeStampText(TFixedClock(c.Time)), c.Text);
    }
    // The real clock's value changes from run to run, so just the length is checked: 10 for the
    // date, 1 space, 8 for the time.
    EXPECT_EQ(TimeStampText(TLocalClock()).size(), 19u);
}

TEST(DecodeTest, EveryKeyAtSeveralTimingsWithAndWithoutAgc) {
    const std::string keys = "123A456B789C*0#D";
    const struct { double Tone, Pause; } timings[] = {{0.065, 0.045}, {0.1, 0.1}, {0.3, 0.5}};
    for (const auto &t : timings) {
        for (const bool agc : {false, true}) {
            EXPECT_EQ(DecodeKeys(KeySequence(keys, t.Tone, t.Pause), agc), keys)
                << t.Tone << " " << t.Pause << " " << agc;
        }
    }
    // The gap must leave at least one block that does not read as 5, or the debouncer takes two
    // presses for one long key.
    EXPECT_EQ(DecodeKeys(KeySequence("5555", 0.08, 0.05)), "5555") << "repeats need a gap only";
}

TEST(DecodeTest, KeysSurviveNoiseTwistOffsetAndLevel) {
    const struct {
        const char *Name;
        TKeyShape Shape;
        double SnrDb;
    } cases[] = {
        {"10 dB SNR", {}, 10},
        {"high group 6 dB up", {.TwistDb = 6}, 99},
        {"high group 4 dB down", {.TwistDb = -4}, 99},
        {"1.5 % high", {.FrequencyOffset = 0.015}, 99},
        {"1.5 % low", {.FrequencyOffset = -0.015}, 99},
        {"quiet", {.Amplitude = 100}, 99},
        {"near full scale", {.Amplitude = 16000}, 99},
    };
    const std::string keys = "0123456789ABCD*#";
    for (const auto &c : cases) {
        for (const bool agc : {false, true}) {
            TSignal s = KeySequence(keys, 0.1, 0.1, c.Shape);
            // 99 dB puts the noise at about 1/89000 of the signal, so those rows test the shape of
            // the key alone; the first row is the one that tests noise.
            AddWhiteNoise(s, NoiseRmsForSnr(c.Shape, c.SnrDb), 42);
            EXPECT_EQ(DecodeKeys(s, agc), keys) << c.Name << " agc " << agc;
        }
    }
}

// A key needs one low-group and one high-group tone in two blocks running. The chord lies wholly
// below 697 Hz, the lowest key tone, and the single tone and the low pair each lack a partner from
// the other group.
TEST(DecodeTest, NoKeysFromSoundThatHoldsNone) {
    TSignal noise = Pause(3);
    AddWhiteNoise(noise, 3000, 9);
    TSignal chord = Tone(440, 5000, 2);
    Mix(chord, Tone(554.37, 5000, 2));
    Mix(chord, Tone(659.25, 5000, 2));
    const struct {
        const char *Name;
        TSignal Sound;
    } cases[] = {
        {"silence", Pause(2)},
        {"white noise", noise},
        {"an A major chord", chord},
        {"a single key tone", Tone(1209, 8000, 1)},
        {"two low-group tones", TonePair(697, 852, 8000, 8000, 1)},
        {"a tone above the band", Tone(3000, 20000, 1)},
        {"a key tone shorter than a block", Key('5', 0.015)},
    };
    for (const auto &c : cases) {
        for (const bool agc : {false, true}) {
            EXPECT_EQ(DecodeKeys(c.Sound, agc), "") << c.Name << " agc " << agc;
        }
    }
}

TEST(DecodeTest, TranscriptOfAGeneratedSequence) {
    TMemoHost host;
    TDecodingEngine engine(host);
    TSignal s = KeySequence("147", 0.1, 0.1);
    // Long enough to pass 51 quiet blocks, so the first group gets its stamp before the second
    // begins.
    Append(s, Pause(1.5));
    Append(s, KeySequence("*0#", 0.1, 0.1));
    EXPECT_EQ(FeedBlocks(engine, ToBlocks(ToPcm(s))), "147*0#");
    // The sound ends before the second group's stamp is due, so silence is fed until it is
    // written. The loop relies on the engine clearing StampPending at that point.
    while (engine.StampPending()) {
        engine.ProcessBlock(AsBuffer(TBlockSamples{}));
    }
    const std::string line = std::string(" : ") + FixedStamp + "\n>";
    EXPECT_EQ(host.Text, ">147" + line + "*0#" + line);
}

} // namespace
