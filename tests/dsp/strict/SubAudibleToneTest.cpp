// A radio's sub-audible tone told from the low notes of speech and music.
#include "dsp/strict/SubAudibleTone.h"

#include "dsp/Block.h"
#include "tests/support/DtmfSynth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

namespace {

// Feeds the windows of signal (1024 samples every 512) and tells whether the tone sounds after
// the last of them.
bool SoundsAfter(const TSignal &signal) {
    const TPcm pcm = ToPcm(signal);
    TSubAudibleTone tone;
    for (std::size_t at = 0; at + BlockSamples <= pcm.size(); at += BlockSamples / 2) {
        tone.Feed(std::span<const std::int16_t>(pcm.data() + at, BlockSamples));
    }
    return tone.Sounding();
}

// A click of a receiver near its threshold, as its de-emphasis leaves it: a pulse of 0.4 ms,
// every 1536 samples from sample 256, so that it spoils two windows in three.
void AddClicks(TSignal &signal, double amplitude) {
    for (std::size_t at = 256; at + 20 <= signal.size(); at += 1536) {
        for (std::size_t n = at; n < at + 20; ++n) {
            signal[n] += amplitude;
        }
    }
}

// A pitch gliding evenly from one frequency to another.
TSignal Glide(double fromHz, double toHz, double amplitude, double seconds) {
    TSignal s = Pause(seconds);
    double phase = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double hz =
            fromHz + (toHz - fromHz) * static_cast<double>(i) / static_cast<double>(s.size());
        phase += 2 * std::numbers::pi * hz / SynthRate;
        s[i] = amplitude * std::sin(phase);
    }
    return s;
}

} // namespace

TEST(SubAudibleToneTest, OnlyASteadyToneAloneBelow375HzIsOne) {
    struct TCase {
        const char *What;
        std::function<TSignal()> Make;
        bool Sounds;
    };
    const TCase cases[] = {
        {"67 Hz", [] { return Tone(67, 3000, 0.5); }, true},
        {"151.4 Hz", [] { return Tone(151.4, 3000, 0.5); }, true},
        {"254.1 Hz", [] { return Tone(254.1, 3000, 0.5); }, true},
        {"254.1 Hz under a key",
         [] {
             TSignal s = Tone(254.1, 3000, 0.5);
             Mix(s, Key('5', 0.4));
             return s;
         },
         true},
        {"100 Hz under clicks",
         [] {
             TSignal s = Tone(100, 3000, 1.0);
             AddClicks(s, 20000);
             return s;
         },
         true},
        {"too short: 150 ms", [] { return Tone(100, 3000, 0.15); }, false},
        {"a note of C4, 261.6 Hz", [] { return Tone(261.6, 3000, 0.5); }, false},
        {"a hum of 50 Hz", [] { return Tone(50, 3000, 0.5); }, false},
        {"a note with rests of 32 ms under clicks, each rest over a window clear of them",
         [] {
             TSignal s = Tone(100, 3000, 1.0);
             for (const std::size_t rest : {12288, 24576, 36864}) {
                 std::fill_n(s.begin() + static_cast<std::ptrdiff_t>(rest), 1536, 0.0);
             }
             AddClicks(s, 20000);
             return s;
         },
         false},
        {"the tone, with another beside it for the last 250 ms",
         [] {
             TSignal s = Tone(100, 3000, 1.0);
             TSignal beside = Pause(0.75);
             Append(beside, Tone(300, 1000, 0.25));
             Mix(s, beside);
             return s;
         },
         false},
        {"the tone, then a voice over it",
         [] {
             TSignal s = Tone(100, 3000, 0.8);
             TSignal voice = Pause(0.7);
             TSignal vowel = Tone(100, 12000, 0.1);
             Mix(vowel, Tone(300, 8000, 0.1));
             Append(voice, vowel);
             Mix(s, voice);
             return s;
         },
         false},
        {"a bass note with its harmonics",
         [] {
             TSignal s = Tone(110, 3000, 0.5);
             Mix(s, Tone(220, 1500, 0.5));
             Mix(s, Tone(330, 1000, 0.5));
             return s;
         },
         false},
        {"a voice's pitch gliding",
         [] {
             TSignal s;
             for (int i = 0; i < 10; ++i) {
                 Append(s, Tone(150 + 10 * i, 3000, 0.05));
             }
             return s;
         },
         false},
        {"a voice's pitch gliding within one bin, 170 to 210 Hz",
         [] { return Glide(170, 210, 3000, 0.6); }, false},
        {"a tone swelling by 10 dB in 0.5 s",
         [] {
             TSignal s = Tone(100, 3000, 0.5);
             for (std::size_t i = 0; i < s.size(); ++i) {
                 s[i] *= 1.0 + 2.16 * static_cast<double>(i) / static_cast<double>(s.size());
             }
             return s;
         },
         false},
        {"silence", [] { return Pause(0.5); }, false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(SoundsAfter(c.Make()), c.Sounds);
    }
}

// Strict mode asks only in some windows, and each window's analysis waits for the question: the
// answer must be the same whenever it is asked, as the tone starts, holds and stops.
TEST(SubAudibleToneTest, AnswersAlikeAskedAfterEveryWindowOrOnlyAtTheEnd) {
    TSignal signal = Pause(0.2);
    Append(signal, Tone(100, 3000, 0.6));
    Append(signal, Pause(0.2));
    Append(signal, Tone(151.4, 3000, 0.3));
    const TPcm pcm = ToPcm(signal);
    TSubAudibleTone asked;
    int sounding = 0;
    for (std::size_t at = 0; at + BlockSamples <= pcm.size(); at += BlockSamples / 2) {
        asked.Feed(std::span<const std::int16_t>(pcm.data() + at, BlockSamples));
        const TSignal upTo(signal.begin(),
                           signal.begin() + static_cast<std::ptrdiff_t>(at + BlockSamples));
        ASSERT_EQ(asked.Sounding(), SoundsAfter(upTo)) << "window at " << at;
        sounding += asked.Sounding();
    }
    EXPECT_GT(sounding, 0);
}
