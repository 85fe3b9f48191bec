// A tone's envelope: its amplitude where the tone holds, half of it where the
// tone starts or stops, nothing from a tone elsewhere; the same envelope
// whether a second tone shares the pass and whether the samples are 16-bit.
#include "dsp/measure/ToneEnvelope.h"

#include "dsp/measure/Constants.h"
#include "tests/support/DtmfSynth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr std::size_t Count = 6000;
constexpr std::size_t ToneFrom = 2000, ToneTo = 4400; // where the tone at 1209 Hz sounds
constexpr double Amplitude = 9000;

// 1209 Hz from ToneFrom to ToneTo, with 697 Hz at a third of it throughout.
TPcm Samples() {
    TSignal s = Tone(697, Amplitude / 3, Count / SynthRate);
    const TSignal tone = Tone(1209, Amplitude, (ToneTo - ToneFrom) / SynthRate);
    for (std::size_t n = 0; n < tone.size(); ++n) {
        s[ToneFrom + n] += tone[n];
    }
    return ToPcm(s);
}

// The envelopes of the tones hz; point i lies at sample i + EnvelopeReach.
template <typename TSample>
std::vector<std::vector<double>> Envelopes(const std::vector<TSample> &x, std::vector<double> hz) {
    std::vector<double> work(2 * hz.size() * x.size());
    const std::size_t points = ToneSums(x.data(), x.size(), hz, EnvelopeSumLength, work.data());
    EXPECT_EQ(points, x.size() - 2 * EnvelopeReach);
    std::vector<std::vector<double>> env(hz.size(), std::vector<double>(points));
    std::vector<double *> out;
    for (auto &e : env) {
        out.push_back(e.data());
    }
    ToneAmplitudes(work.data(), hz.size(), EnvelopeSumLength, 0, points, out.data());
    return env;
}

} // namespace

TEST(ToneEnvelopeTest, FollowsTheAmplitudeAndCrossesHalfOfItAtTheEdges) {
    const std::vector<double> env = Envelopes(Samples(), {1209})[0];
    const auto at = [&](std::size_t sample) { return env[sample - EnvelopeReach]; };
    EXPECT_NEAR(at((ToneFrom + ToneTo) / 2), Amplitude, 0.002 * Amplitude);
    EXPECT_NEAR(at(ToneFrom), Amplitude / 2, 0.02 * Amplitude);
    EXPECT_NEAR(at(ToneTo), Amplitude / 2, 0.02 * Amplitude);
    // The other tone, 512 Hz away, does not reach through the smoothing.
    EXPECT_LT(at(ToneFrom - 2 * EnvelopeReach), 0.002 * Amplitude);
    EXPECT_LT(at(ToneTo + 2 * EnvelopeReach), 0.002 * Amplitude);
}

TEST(ToneEnvelopeTest, ATonesEnvelopeIsTheSameAloneBesideAnotherAndFromDoubles) {
    const TPcm pcm = Samples();
    const std::vector<double> values(pcm.begin(), pcm.end());
    const auto pair = Envelopes(pcm, {697, 1209});
    const auto fromDoubles = Envelopes(values, {697, 1209});
    EXPECT_EQ(pair[0], Envelopes(pcm, {697})[0]);
    EXPECT_EQ(pair[1], Envelopes(pcm, {1209})[0]);
    EXPECT_EQ(fromDoubles, pair);
    EXPECT_NEAR(pair[0][Count / 2], Amplitude / 3, 0.002 * Amplitude);
}

TEST(ToneEnvelopeTest, TooFewSamplesGiveNoPoint) {
    const TPcm pcm(2 * EnvelopeReach, 1000);
    std::vector<double> work(2 * pcm.size());
    const std::vector<double> hz = {697};
    EXPECT_EQ(ToneSums(pcm.data(), pcm.size(), hz, EnvelopeSumLength, work.data()), 0u);
}
