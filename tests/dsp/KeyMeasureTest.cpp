// The measurement of written keys against strict mode's promises: every key it
// writes lasts 20 ms as measured, and a key at the very first sample starts there.
#include "dsp/KeyMeasure.h"

#include "tests/support/DtmfSynth.h"
#include "tests/support/MemoHost.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string AllKeys = "123A456B789C*0#D";

// Every key as a tone of the given length after its own pause, so that the keys fall on every
// position within a window.
TSignal Bursts(double ms) {
    TSignal s;
    for (std::size_t i = 0; i < AllKeys.size(); ++i) {
        Append(s, Pause(0.1 + 0.0007 * static_cast<double>(i * 7 % 16)));
        Append(s, Key(AllKeys[i], ms / 1000));
    }
    Append(s, Pause(0.2));
    return s;
}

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
    const std::size_t keys =
        host.Text.find(' ') == std::string::npos ? host.Text.size() - 1 : host.Text.find(' ') - 1;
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
        const std::vector<TKeyMeasurement> keys = Measured(Bursts(c.Ms), true);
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
