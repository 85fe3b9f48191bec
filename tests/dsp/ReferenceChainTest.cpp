// The engine's fast chain against the plain one: the same samples, peaks and
// characters for every block, to the last bit, on varied input.
#include "dsp/BandFilter.h"
#include "dsp/DecodingEngine.h"
#include "dsp/ToneBank.h"

#include "tests/support/DtmfSynth.h"
#include "tests/support/MemoHost.h"
#include "tests/support/ReferenceChain.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Keys at several levels, twists and offsets, noise, loud clipping, silence,
// a constant offset, a tone above the band, and random full-range samples.
std::vector<TBlockSamples> VariedBlocks() {
    TSignal s = KeySequence("123A456B789C*0#D", 0.05, 0.03);
    Append(s, KeySequence("5D", 0.07, 0.02, {.Amplitude = 30000, .TwistDb = 3}));
    Append(s, KeySequence("9#", 0.07, 0.02, {.Amplitude = 40, .FrequencyOffset = -0.015}));
    AddWhiteNoise(s, 500, 11);
    Append(s, Pause(0.05));
    Append(s, Tone(3000, 20000, 0.05));
    TSignal offset(SamplesIn(0.05), -1234.0);
    Append(s, offset);
    std::vector<TBlockSamples> blocks = ToBlocks(ToPcm(s));
    std::mt19937 random(5);
    std::uniform_int_distribution<int> sample(-32768, 32767);
    for (int b = 0; b < 6; ++b) {
        TBlockSamples block;
        for (auto &v : block) {
            v = static_cast<std::int16_t>(sample(random));
        }
        blocks.push_back(block);
    }
    blocks.push_back(TBlockSamples{});
    TBlockSamples extreme;
    extreme.fill(-32768);
    blocks.push_back(extreme);
    return blocks;
}

TEST(ReferenceChainTest, FilterMatchesThePlainTransformsBitForBit) {
    TBandFilter filter;
    TBlockValues fast;
    for (const TBlockSamples &block : VariedBlocks()) {
        filter.Apply(block, fast);
        const auto plain = ReferenceFilter(block);
        for (int i = 0; i < BlockSamples; ++i) {
            // == treats +0 and -0 alike: the only difference the pruning may make.
            ASSERT_EQ(fast[i] == plain[i], true) << "sample " << i;
        }
    }
}

TEST(ReferenceChainTest, ToneSumsMatchToneLevelsCorrelation) {
    const TToneBank bank;
    for (const TBlockSamples &block : VariedBlocks()) {
        const TBlockToneSums sums = bank.Sums(block);
        for (int t = 0; t < 8; ++t) {
            const TToneSums plain = ToneSums(block.data(), BlockSamples, ToneFrequencies[t], 48000);
            ASSERT_EQ(sums.S[t], plain.S);
            ASSERT_EQ(sums.C[t], plain.C);
        }
    }
}

TEST(ReferenceChainTest, WholeChainTraceMatches) {
    for (const bool agc : {false, true}) {
        TMemoHost host;
        host.Agc = agc;
        TDecodingEngine engine(host);
        TReferenceChain plain;
        int index = 0;
        for (const TBlockSamples &block : VariedBlocks()) {
            engine.ProcessBlock(AsBuffer(block));
            const char detected = plain.ProcessBlock(block, agc);
            ASSERT_EQ(engine.LastBlock().Detected, detected) << "block " << index;
            ASSERT_EQ(engine.LastBlock().Peak, plain.Peak) << "block " << index;
            ASSERT_EQ(engine.CurrentSamples(), plain.Current) << "block " << index;
            ++index;
        }
    }
}

} // namespace
