// The check that a key is no chord of notes: key 5's tones with partials at
// several levels and lengths, against pure tones and tones in a band of noise.
#include "dsp/strict/PartialCheck.h"

#include "tests/support/DtmfSynth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr double Amplitude = 8000; // each of the key's tones
constexpr double RowHz = 770 * 1.01, ColumnHz = 1336 * 0.99;

struct TPartial {
    double Hz;
    double LevelDb; // against the key's tones
};

double Db(double db) { return std::pow(10.0, db / 20.0); }

TSignal KeyWith(double seconds, const std::vector<TPartial> &partials) {
    TSignal s = TonePair(RowHz, ColumnHz, Amplitude, Amplitude, seconds);
    for (const TPartial &p : partials) {
        Mix(s, Tone(p.Hz, Amplitude * Db(p.LevelDb), seconds, 0.3));
    }
    return s;
}

} // namespace

TEST(PartialCheckTest, RefusesTonesWhosePartialsSoundWithin12Db) {
    struct TCase {
        const char *What;
        std::vector<TPartial> Partials;
        bool Rejected;
    };
    const TCase cases[] = {
        {"pure tones", {}, false},
        {"a generator's harmonics 20 dB down",
         {{2 * RowHz, -20}, {3 * RowHz, -20}, {2 * ColumnHz, -20}},
         false},
        {"the column tone's second partial 10 dB down", {{2 * ColumnHz, -10}}, true},
        {"the column tone's second partial 14 dB down", {{2 * ColumnHz, -14}}, false},
        {"the row tone's third partial 10 dB down", {{3 * RowHz, -10}}, true},
        {"a sound 3 % beside the column tone's second partial", {{2.06 * ColumnHz, -6}}, false},
        // through AMR-NB a key's row tone often carries it: not looked at
        {"the row tone's second partial 6 dB down", {{2 * RowHz, -6}}, false},
    };
    for (const double seconds : {0.03, 0.085, 1.0}) {
        for (const TCase &c : cases) {
            SCOPED_TRACE(c.What + std::string(", ") + std::to_string(seconds) + " s");
            EXPECT_EQ(PartialCheckRejects(ToPcm(KeyWith(seconds, c.Partials)), '5'), c.Rejected);
        }
    }
}

TEST(PartialCheckTest, RefusesAColumnToneThatIsTheOctaveOfANoteAsLoud) {
    // Half of key 5's column tone lies 15 % under its row tone: from 85 ms the spectrum beside
    // that note is read clear of the row tone (over 30 ms the row tone's lobe lies there).
    for (const double seconds : {0.085, 1.0}) {
        SCOPED_TRACE(seconds);
        EXPECT_TRUE(PartialCheckRejects(ToPcm(KeyWith(seconds, {{ColumnHz / 2, 0}})), '5'));
        EXPECT_FALSE(PartialCheckRejects(ToPcm(KeyWith(seconds, {{ColumnHz / 2, -6}})), '5'));
    }
    // A voice's harmonic 2 dB louder, gliding 15 % across that note over 85 ms: no clear line.
    TSignal key = KeyWith(0.085, {});
    double phase = 0.0;
    for (std::size_t i = 0; i < key.size(); ++i) {
        phase += TwoPi * ColumnHz / 2 * (0.925 + 0.15 * i / key.size()) / SynthRate;
        key[i] += Amplitude * Db(2) * std::sin(phase);
    }
    EXPECT_FALSE(PartialCheckRejects(ToPcm(key), '5'));
}

TEST(PartialCheckTest, RowToneBesideHalfTheColumnToneIsNoNoteBelowIt) {
    // Key 6: 770 Hz lies 4 % above half of 1477 Hz; with the row tone 8 dB over the column tone,
    // its main lobe over a short stretch reaches there louder than the column tone.
    for (const double seconds : {0.03, 0.085}) {
        SCOPED_TRACE(seconds);
        const TPcm key = ToPcm(TonePair(770, 1477, Amplitude, Amplitude * Db(-8), seconds));
        EXPECT_FALSE(PartialCheckRejects(key, '6'));
    }
}

TEST(PartialCheckTest, NoiseAsLoudAsAPartialIsNoPartial) {
    // A band of noise around the column tone's second partial (tones 2 Hz apart from 2.45 to
    // 2.85 kHz at scattered phases) that reaches within 8 dB of the key's tones there, as a
    // radio's noise below its threshold does, over 40 ms: as loud beside the partial as on it.
    const double seconds = 0.04;
    TSignal key = KeyWith(seconds, {});
    std::uint32_t seed = 1;
    for (double hz = 2450; hz <= 2850; hz += 2) {
        seed = seed * 1664525 + 1013904223;
        Mix(key, Tone(hz, Amplitude * Db(-15), seconds, seed / 4294967296.0 * 6.283));
    }
    EXPECT_FALSE(PartialCheckRejects(ToPcm(key), '5'));
}
