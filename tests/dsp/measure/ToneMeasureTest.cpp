// The per-key tone measurement: a tone's peak inside the band searched, or
// nothing when the stretch is too short, silent, or has its tone outside; the
// key's tone where it is beside a stronger one, and the strongest tone; both
// tones measured together as each alone.
#include "dsp/measure/ToneMeasure.h"

#include "tests/support/DtmfSynth.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct TToneCase {
    const char *Name;
    double Hz, Seconds, Amplitude; // the tone in the stretch (amplitude 0: silence)
    bool Measured;                 // a tone is found near 697 Hz
};

TEST(ToneMeasureTest, FindsTheToneInsideTheBandOrNothing) {
    const std::vector<TToneCase> cases = {
        {"on nominal", 697, 0.1, 8000, true},
        {"6 % high, inside the band", 697 * 1.06, 0.1, 8000, true},
        {"6.5 % low, a long stretch", 697 * 0.935, 1.0, 8000, true},
        {"10 % high, outside the band", 697 * 1.10, 0.1, 8000, false},
        {"9 % low, outside the band", 697 * 0.91, 0.5, 8000, false},
        {"silence", 697, 0.1, 0, false},
        {"2 s of the next row tone, 10.5 % high", 770, 2.0, 8000, false},
        {"2 s of a tone 12 % high", 697 * 1.12, 2.0, 8000, false},
        {"2 s of a tone 20 % high", 697 * 1.20, 2.0, 8000, false},
        {"fewer samples than the least measured", 697, 60 / 48000.0, 8000, false},
    };
    for (const TToneCase &c : cases) {
        for (const bool strongest : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.Name << (strongest ? ", strongest" : ""));
            const TPcm pcm = ToPcm(Tone(c.Hz, c.Amplitude, c.Seconds));
            const auto m = strongest ? MeasureTone(pcm.data(), pcm.size(), 697)
                                     : NearestTone(pcm.data(), pcm.size(), 697);
            ASSERT_EQ(m.has_value(), c.Measured) << (m ? m->Hz : 0);
            if (m) {
                EXPECT_NEAR(m->Hz, c.Hz, 0.05);
                EXPECT_NEAR(AmplitudeDbfs(m->Amplitude), AmplitudeDbfs(c.Amplitude), 0.1);
            }
        }
    }
}

TEST(ToneMeasureTest, FindsTheKeysToneBesideAStrongerOneUnlessItIsARipple) {
    // 697 Hz beside a stronger tone 5 % higher (a voice's harmonic), over 100 ms: the key's tone
    // is measured where it is, down to 12 dB below the other; further down it is a ripple, and
    // the stronger tone is what is there. The strongest tone is always the other.
    struct TCase {
        double KeyDb; // 697 Hz against the other tone
        double Hz;    // what NearestTone finds
    };
    const TCase cases[] = {{-1, 697}, {-6, 697}, {-11, 697}, {-14, 697 * 1.05}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.KeyDb);
        TSignal signal = Tone(697, 8000 * std::pow(10.0, c.KeyDb / 20), 0.1);
        Mix(signal, Tone(697 * 1.05, 8000, 0.1));
        const TPcm pcm = ToPcm(signal);
        const auto m = NearestTone(pcm.data(), pcm.size(), 697);
        ASSERT_TRUE(m.has_value());
        EXPECT_NEAR(m->Hz, c.Hz, 1.0);
        const auto strongest = MeasureTone(pcm.data(), pcm.size(), 697);
        ASSERT_TRUE(strongest.has_value());
        EXPECT_NEAR(strongest->Hz, 697 * 1.05, 1.0);
    }
}

TEST(ToneMeasureTest, MeasuresBothTonesTogetherAsEachAlone) {
    // Short and long stretches (the long ones refined on the whole), a tone beside a stronger
    // one, a missing tone, and noise with many peaks in either band.
    struct TCase {
        const char *Name;
        double Seconds, LowAmplitude, HighAmplitude, BesideLow, NoiseRms;
        bool LowFound; // so that each case measures something
    };
    const TCase cases[] = {
        {"a short key", 0.06, 8000, 6000, 0, 0, true},
        {"a long key in noise", 0.5, 4000, 5000, 0, 800, true},
        {"a stronger tone beside the row tone", 0.3, 3000, 5000, 8000, 0, true},
        {"no column tone", 0.2, 8000, 0, 0, 100, true},
        {"noise alone, long", 0.4, 0, 0, 0, 3000, true},
        {"noise alone, short", 0.05, 0, 0, 0, 3000, true},
        {"fewer samples than the least measured", 60 / 48000.0, 8000, 8000, 0, 0, false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TSignal signal = TonePair(770, 1336, c.LowAmplitude, c.HighAmplitude, c.Seconds);
        Mix(signal, Tone(770 * 1.05, c.BesideLow, c.Seconds));
        AddWhiteNoise(signal, c.NoiseRms, 7);
        const TPcm pcm = ToPcm(signal);
        const auto together = NearestTones(pcm.data(), pcm.size(), 770, 1336);
        const std::optional<TToneMeasurement> alone[] = {NearestTone(pcm.data(), pcm.size(), 770),
                                                         NearestTone(pcm.data(), pcm.size(), 1336)};
        for (int t = 0; t < 2; ++t) {
            ASSERT_EQ(together[t].has_value(), alone[t].has_value()) << t;
            if (alone[t]) {
                EXPECT_EQ(together[t]->Hz, alone[t]->Hz) << t;
                EXPECT_EQ(together[t]->Amplitude, alone[t]->Amplitude) << t;
            }
        }
        EXPECT_EQ(alone[0].has_value(), c.LowFound);
    }
}

} // namespace
