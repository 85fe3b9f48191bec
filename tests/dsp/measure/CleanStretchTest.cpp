// Where a key's tones sound unbroken: the longest run of both, past a dip of a
// lost codec frame, and the whole stretch when there is no run to measure on.
#include "dsp/measure/CleanStretch.h"

#include "tests/support/DtmfSynth.h"

#include <gtest/gtest.h>

namespace {

struct TStretchCase {
    const char *What;
    TSignal Signal;
    double FromMs, ToMs; // the run expected, to within 1 ms
};

} // namespace

TEST(CleanStretchTest, TakesTheLongestRunOfBothTones) {
    const double low = 697, high = 1209, amplitude = 8000;
    // 15 ms of the key, a 6 ms dip, 25 ms more (its phase goes on through the dip)
    TSignal dipped = TonePair(low, high, amplitude, amplitude, 0.046);
    std::fill(dipped.begin() + SamplesIn(0.015), dipped.begin() + SamplesIn(0.021), 0.0);
    // 30 ms of the key whose column tone sinks to a tenth after 20 ms
    TSignal sinking = TonePair(low, high, amplitude, amplitude, 0.03);
    TSignal rest = TonePair(low, high, amplitude, amplitude / 10, 0.03);
    std::copy(rest.begin() + SamplesIn(0.02), rest.end(), sinking.begin() + SamplesIn(0.02));
    // the key's first 6 ms 14 dB louder (a codec's overshoot), then 14 ms, a dip of 6 ms, 25 ms
    TSignal overshoot = TonePair(low, high, amplitude, amplitude, 0.051);
    for (std::size_t i = 0; i < SamplesIn(0.006); ++i) {
        overshoot[i] *= 5;
    }
    std::fill(overshoot.begin() + SamplesIn(0.020), overshoot.begin() + SamplesIn(0.026), 0.0);
    const TStretchCase cases[] = {
        {"a steady key", TonePair(low, high, amplitude, amplitude, 0.05), 0, 50},
        {"a dip inside", dipped, 21, 46},
        {"a tone sinking", sinking, 0, 20},
        {"an overshoot at the onset, then a dip", overshoot, 26, 51},
        {"a run shorter than 10 ms: all of it", Tone(low, amplitude, 0.03), 0, 30},
    };
    for (const TStretchCase &c : cases) {
        SCOPED_TRACE(c.What);
        const TPcm pcm = ToPcm(c.Signal);
        const auto [from, to] = CleanStretch(pcm, low, high);
        EXPECT_NEAR(from / 48.0, c.FromMs, 1.0);
        EXPECT_NEAR(to / 48.0, c.ToMs, 1.0);
    }
}
