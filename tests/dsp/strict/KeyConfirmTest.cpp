// Strict mode's last word on a key, fed as strict mode feeds it: tones of 20 ms
// or more are written once however long they sound, shorter ones never; two
// harmonics of a voice with their neighbours are refused; and a key seen in one
// window only is held until its tones end and must stand alone in the band;
// tones that read as a key while young but glide off by 40 ms are refused.
#include "dsp/strict/KeyConfirm.h"

#include "tests/support/DtmfSynth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr std::int64_t Lead = 4800; // 0.1 s of silence before the tones

// Silence, then sound from Lead on, then silence.
TSignal AfterLead(const TSignal &sound) {
    TSignal s = Pause(static_cast<double>(Lead) / SynthRate);
    Append(s, sound);
    Append(s, Pause(0.5));
    return s;
}

// How the confirmation is asked about a key.
struct TAsk {
    std::int64_t From;     // detected in From .. From + 1024, asked once that is recorded
    bool SeenOnce = false; // as a key that one window only showed
};

// The keys written when signal is recorded block by block and key is asked about as given; every
// block after, the windows show key while its tones sound (until soundsTo) and nothing after.
std::string Written(const TSignal &signal, char key, std::vector<TAsk> asks,
                    std::int64_t soundsTo) {
    TKeyConfirm confirm;
    std::string written;
    const auto note = [&](const std::optional<TConfirmedKey> &k) {
        if (k) {
            written += k->Key;
        }
    };
    for (const TBlockSamples &block : ToBlocks(ToPcm(signal))) {
        confirm.Record(block);
        note(confirm.Release(confirm.End() <= soundsTo ? key : ' '));
        for (auto ask = asks.begin(); ask != asks.end();) {
            if (confirm.End() < ask->From + BlockSamples) {
                ++ask;
                continue;
            }
            const std::int64_t to = ask->From + BlockSamples;
            note(ask->SeenOnce ? confirm.ConfirmSeenOnce(key, ask->From, to)
                               : confirm.Confirm(key, ask->From, to));
            ask = asks.erase(ask);
        }
    }
    return written;
}

std::int64_t Samples(double ms) { return static_cast<std::int64_t>(ms * 48); }

// The key's tones alone for ms.
std::string WrittenKey(double ms, bool seenOnce) {
    return Written(AfterLead(Key('5', ms / 1000)), '5', {{Lead, seenOnce}}, Lead + Samples(ms));
}

} // namespace

TEST(KeyConfirmTest, TonesOf20MsOrMoreAreWrittenOnceShorterOnesNever) {
    struct TCase {
        double Ms;
        bool Written;
    };
    for (const bool seenOnce : {false, true}) {
        for (const TCase c : {TCase{12, false}, TCase{18, false}, TCase{23, true}, TCase{60, true},
                              TCase{600, true}}) {
            EXPECT_EQ(WrittenKey(c.Ms, seenOnce), c.Written ? "5" : "")
                << c.Ms << " ms" << (seenOnce ? ", seen once" : "");
        }
    }
}

TEST(KeyConfirmTest, TheSameTonesAreWrittenOnceAndTonesAfterAGapAgain) {
    // Asked at its start, again 200 ms later and again after it ended.
    const TSignal held = AfterLead(Key('5', 0.4));
    EXPECT_EQ(Written(held, '5', {{Lead}, {Lead + Samples(200)}, {Lead + Samples(395)}},
                      Lead + Samples(400)),
              "5");
    // Two presses 60 ms apart.
    TSignal twice = Key('5', 0.1);
    Append(twice, Pause(0.06));
    Append(twice, Key('5', 0.1));
    EXPECT_EQ(Written(AfterLead(twice), '5', {{Lead}, {Lead + Samples(160)}}, Lead + Samples(260)),
              "55");
}

TEST(KeyConfirmTest, TwoHarmonicsOfAVoiceWithTheirNeighboursAreRefused) {
    // 122.4 Hz: harmonics 7 and 12 lie 0.6 % from 852 and 1477 Hz, the key 9.
    const auto vowel = [](double neighboursDb) {
        TSignal s = Pause(0.2);
        for (const int h : {6, 7, 8, 11, 12, 13}) {
            const bool onKey = h == 7 || h == 12;
            Mix(s, Tone(h * 122.4, 8000 * std::pow(10.0, (onKey ? 0 : neighboursDb) / 20), 0.2,
                        0.7 * h));
        }
        return AfterLead(s);
    };
    EXPECT_EQ(Written(vowel(-8), '9', {{Lead + 2048}}, Lead + Samples(200)), "");
    EXPECT_EQ(Written(vowel(-24), '9', {{Lead + 2048}}, Lead + Samples(200)), "9");
}

TEST(KeyConfirmTest, TonesThatGlideOffBeforeTheyHaveLasted40MsAreRefused) {
    // The key 5's tones, both moved by the same factor as a voice's harmonics are when its pitch
    // glides: from start % off, rising by rate % a millisecond, for 120 ms. Asked once the first
    // 1024 samples are in, as two windows would show them.
    const auto gliding = [](double start, double rate) {
        const auto [low, high] = KeyFrequencies('5');
        TSignal s(SamplesIn(0.12));
        double phase = 0;
        for (std::size_t i = 0; i < s.size(); ++i) {
            const double ms = static_cast<double>(i) / 48.0;
            phase += 2 * M_PI * (1.0 + (start + rate * ms) / 100) / SynthRate;
            s[i] = 6000 * (std::sin(low * phase) + std::sin(high * phase));
        }
        return AfterLead(s);
    };
    const std::int64_t end = Lead + Samples(120);
    struct TCase {
        double Start, Rate;
        const char *Written;
    };
    // Within 2.5 % over their first 20 ms, beyond it over 40; steady tones as far off are a key.
    for (const TCase c :
         {TCase{1.0, 0.08, ""}, TCase{0.5, 0.1, ""}, TCase{1.0, 0, "5"}, TCase{1.5, 0, "5"}}) {
        EXPECT_EQ(Written(gliding(c.Start, c.Rate), '5', {{Lead}}, end), c.Written)
            << c.Start << " % off, rising " << c.Rate << " % a millisecond";
    }
}

TEST(KeyConfirmTest, AKeySeenOnceMustStandAloneInTheBand) {
    // A 1000 Hz tone 3 dB over the key's tones beside them.
    TSignal loud = Key('5', 0.06);
    Mix(loud, Tone(1000, 8000 * std::pow(10.0, 3.0 / 20), 0.06));
    const std::int64_t end = Lead + Samples(60);
    EXPECT_EQ(Written(AfterLead(loud), '5', {{Lead, true}}, end), "");
    EXPECT_EQ(Written(AfterLead(loud), '5', {{Lead, false}}, end), "5");
}

TEST(KeyConfirmTest, AKeySeenOnceWaitsForItsTonesToEnd) {
    // Asked while the tones still sound: nothing until they have ended.
    TKeyConfirm confirm;
    const std::vector<TBlockSamples> blocks = ToBlocks(ToPcm(AfterLead(Key('5', 0.3))));
    std::size_t b = 0;
    while (confirm.End() < Lead + Samples(100)) {
        confirm.Record(blocks.at(b++));
    }
    EXPECT_FALSE(confirm.ConfirmSeenOnce('5', Lead, Lead + BlockSamples));
    std::int64_t writtenAt = 0;
    for (; b < blocks.size(); ++b) {
        confirm.Record(blocks[b]);
        if (confirm.Release(' ')) {
            ASSERT_EQ(writtenAt, 0) << "written twice";
            writtenAt = confirm.End();
        }
    }
    EXPECT_GT(writtenAt, Lead + Samples(300));
}
