// The per-key tone measurement: a tone's peak inside the band searched, or
// nothing when the stretch is too short, silent, or has its tone outside.
#include "dsp/measure/ToneMeasure.h"

#include "tests/support/DtmfSynth.h"

#include <gtest/gtest.h>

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
        SCOPED_TRACE(c.Name);
        const TPcm pcm = ToPcm(Tone(c.Hz, c.Amplitude, c.Seconds));
        const auto m = MeasureTone(pcm.data(), pcm.size(), 697);
        ASSERT_EQ(m.has_value(), c.Measured) << (m ? m->Hz : 0);
        if (m) {
            EXPECT_NEAR(m->Hz, c.Hz, 0.05);
            EXPECT_NEAR(AmplitudeDbfs(m->Amplitude), AmplitudeDbfs(c.Amplitude), 0.1);
        }
    }
}

} // namespace
