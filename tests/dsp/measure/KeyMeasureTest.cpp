// The measurement of written keys against strict mode's promises: every key it
// writes lasts 20 ms as measured, and a key at the very first sample starts there.
#include "dsp/measure/KeyMeasure.h"

#include "tests/support/DtmfSynth.h"
#include "tests/support/MemoHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// The signal through an engine and the measurement, then silence until every key is measured.
std::vector<TKeyMeasurement> Measured(const TSignal &signal, bool strict) {
    TMemoHost host;
    TDecodingEngine engine(host);
    engine.SetStrict(strict);
    TKeyMeasure measure;
    std::vector<TKeyMeasurement> out;
    const auto feed = [&](const TBlockSamples &block) {
        engine.ProcessBlock(AsBuffer(block));
        for (const TKeyMeasurement &m : measure.Feed(block, engine.LastBlock())) {
            out.push_back(m);
        }
    };
    for (const TBlockSamples &block : ToBlocks(ToPcm(signal))) {
        feed(block);
    }
    for (int b = 0; b < 100 || !measure.Settled(); ++b) {
        feed(TBlockSamples{});
    }
    // The transcript's keys: each line's text between '>' and its stamp.
    std::size_t keys = 0;
    for (std::size_t at = host.Text.find('>'); at != std::string::npos;
         at = host.Text.find('>', at + 1)) {
        keys += std::min(host.Text.find_first_of(" \n", at + 1), host.Text.size()) - at - 1;
    }
    EXPECT_EQ(out.size(), keys) << host.Text;
    return out;
}

} // namespace

TEST(KeyMeasureTest, EveryKeyStrictModeWritesLasts20MsAsMeasured) {
    struct TCase {
        double Ms;
        std::size_t AtLeast, AtMost; // keys written of the sixteen
    };
    const TCase cases[] = {{18, 0, 0},    {19, 0, 0},  {19.5, 0, 16}, {20, 0, 16},
                           {20.5, 0, 16}, {21, 0, 16}, {22, 16, 16},  {25, 16, 16}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Ms);
        const std::vector<TKeyMeasurement> keys = Measured(KeyBursts(c.Ms / 1000), true);
        EXPECT_GE(keys.size(), c.AtLeast);
        EXPECT_LE(keys.size(), c.AtMost);
        for (const TKeyMeasurement &m : keys) {
            ASSERT_TRUE(m.DurationMs.has_value()) << m.Key;
            EXPECT_GE(*m.DurationMs, 19.95) << m.Key; // 20.0 as printed
        }
    }
}

TEST(KeyMeasureTest, KeyAtTheFirstSampleStartsThere) {
    for (const bool strict : {false, true}) {
        SCOPED_TRACE(strict);
        TSignal signal = Key('5', 0.1);
        Append(signal, Pause(0.2));
        const std::vector<TKeyMeasurement> keys = Measured(signal, strict);
        ASSERT_EQ(keys.size(), 1U);
        EXPECT_NEAR(keys[0].StartMs.value_or(-100), 0, 3.0);
        EXPECT_NEAR(keys[0].DurationMs.value_or(-100), 100, 3.0);
    }
}

TEST(KeyMeasureTest, WeakKeyEndsWhereLouderNoiseBegins) {
    // A key at -40 dBFS per tone, then noise that is louder than its tones at their own
    // frequencies, with a key in it: the first key's tones end with the key, not with the noise.
    struct TCase {
        double NoiseDbfs, GapSeconds;
        std::uint32_t Seed;
    };
    const TCase cases[] = {{-20, 0, 1}, {-20, 0, 2}, {-30, 0, 3}, {-20, 0.02, 4}};
    const double fullScale = 32767;
    for (const TCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.NoiseDbfs << " dBFS, gap " << c.GapSeconds);
        TSignal signal = Pause(0.1);
        Append(signal, Key('1', 0.1, {.Amplitude = fullScale * 0.01}));
        Append(signal, Pause(c.GapSeconds));
        TSignal noisy = Pause(1.0);
        Append(noisy, Key('5', 0.1, {.Amplitude = fullScale * 0.1}));
        Append(noisy, Pause(2.0));
        AddWhiteNoise(noisy, fullScale * std::pow(10.0, c.NoiseDbfs / 20), c.Seed);
        Append(signal, noisy);
        const std::vector<TKeyMeasurement> keys = Measured(signal, false);
        ASSERT_EQ(keys.size(), 2U);
        const TKeyMeasurement &m = keys[0];
        EXPECT_EQ(m.Key, '1');
        EXPECT_NEAR(m.StartMs.value_or(0), 100, 3);
        EXPECT_NEAR(m.DurationMs.value_or(0), 100, 4);
        EXPECT_NEAR(m.LowHz.value_or(0), 697, 1);
        EXPECT_NEAR(m.HighHz.value_or(0), 1209, 1);
        EXPECT_NEAR(m.LowDbfs.value_or(0), -40, 0.5);
        EXPECT_NEAR(m.HighDbfs.value_or(0), -40, 0.5);
        EXPECT_EQ(keys[1].Key, '5');
    }
}
