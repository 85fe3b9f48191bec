// Sound in, transcript out: synthesised DTMF through the whole engine.
#include "dsp/DecodingEngine.h"

#include "tests/support/DtmfSynth.h"
#include "tests/support/MemoHost.h"

#include <gtest/gtest.h>

TEST(DecodingEngineTest, DecodesEveryKey) {
    const std::string keys = "123A456B789C*0#D";
    EXPECT_EQ(DecodeKeys(KeySequence(keys, 0.08, 0.08)), keys);
    EXPECT_EQ(DecodeKeys(KeySequence(keys, 0.08, 0.08), true), keys);
}
