// The events the decoder tells an output: keys as the engine writes them, the
// line closed after them, each key's measurement once its tones end, and
// every block after its other events, in faithful and strict mode; the input
// is finished until the last key is measured.
#include "cli/Decoder.h"

#include "tests/support/DtmfSynth.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// An output that notes every event as a word: "k1" written, "m1" measured, "line" closed; and
// checks that blocks come in order, each after its events.
class TEventLog final : public TDecodeOutput {
  public:
    explicit TEventLog(bool measures) : Measures(measures) {}

    bool MeasuresKeys() const override { return Measures; }
    void KeyWritten(char key, const TStamp &time) override {
        Events.push_back(std::string("k") + key);
        Times.push_back(time.Text);
    }
    void KeyMeasured(const TKeyMeasurement &m) override {
        Events.push_back(std::string("m") + m.Key);
    }
    void LineClosed(const TStamp &stamp) override {
        Events.push_back("line");
        Times.push_back(stamp.Text);
    }
    void BlockDone(const TBlockDone &block) override {
        EXPECT_EQ(block.Index, Blocks) << "blocks in order, each once";
        ++Blocks;
        Sounding = block.KeysSounding;
    }

    bool Measures;                   // asks for measurements
    std::vector<std::string> Events; // in the order told
    std::vector<std::string> Times;  // the stamp of each key and line
    std::int64_t Blocks = 0;         // blocks done
    bool Sounding = false;           // the last block said a key still sounds
};

TEST(DecoderTest, TellsKeysLinesAndMeasurementsInTheTranscriptsOrder) {
    TSignal s = KeySequence("12", 0.1, 0.1);
    Append(s, Pause(1.5));
    // The last key is held past its line's stamp, to the very end of the input.
    Append(s, Key('3', 2.5));
    const auto blocks = ToBlocks(ToPcm(s));
    const struct {
        bool Strict, Measures;
        std::vector<std::string> Events;
    } cases[] = {
        {false, false, {"k1", "k2", "line", "k3", "line"}},
        {true, false, {"k1", "k2", "line", "k3", "line"}},
        {false, true, {"k1", "m1", "k2", "m2", "line", "k3", "line", "m3"}},
        {true, true, {"k1", "m1", "k2", "m2", "line", "k3", "line", "m3"}},
    };
    for (const auto &c : cases) {
        TEventLog log(c.Measures);
        TDecoder decoder(log, false, false, c.Strict);
        for (const TBlockSamples &block : blocks)
            decoder.Feed(block);
        decoder.Finish();
        EXPECT_EQ(log.Events, c.Events) << "strict " << c.Strict << ", measures " << c.Measures;
        EXPECT_FALSE(log.Sounding);
        // The keys of a line and its stamp are told at the file positions they were written at.
        ASSERT_EQ(log.Times.size(), 5u);
        EXPECT_LT(log.Times[0], log.Times[1]);
        EXPECT_LT(log.Times[1], log.Times[2]);
        EXPECT_GT(log.Times[2], "+00:00:01.3");
        EXPECT_LT(log.Times[3], log.Times[4]);
    }
}

} // namespace
