// The tone-frequency check of strict mode: the deviation it measures, its edge at
// 2.5 % for every key, and what it does to whole keys in the engine.
#include "dsp/strict/FrequencyCheck.h"

#include "dsp/DecodingEngine.h"
#include "dsp/ToneDetector.h"
#include "tests/support/DtmfSynth.h"
#include "tests/support/MemoHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

const std::string AllKeys = "123A456B789C*0#D";

// 2048 samples of the two tones, the two windows the check receives.
struct TSpan {
    TPcm Samples;

    TSpan(double lowHz, double highHz, double amplitude = 8000) {
        TSignal s = Tone(lowHz, amplitude, 2 * BlockSeconds, 0.3);
        Mix(s, Tone(highHz, amplitude, 2 * BlockSeconds, 1.1));
        Samples = ToPcm(s);
        Samples.resize(CheckedSamples);
    }

    bool Rejects(int low, int high) const {
        return FrequencyCheckRejects(Samples, KeyTable[low * 8 + high]);
    }
};

std::vector<double> Windowed(const TSignal &s) {
    std::vector<double> x(CheckedSamples);
    for (int n = 0; n < CheckedSamples; ++n) {
        x[n] = s[n] * (0.5 - 0.5 * std::cos(2 * M_PI * n / CheckedSamples));
    }
    return x;
}

} // namespace

TEST(FrequencyCheckTest, MeasuresTheDeviationOfEveryKeyTone) {
    for (const double f0 : ToneFrequencies) {
        for (double percent = -4.0; percent <= 4.0; percent += 0.25) {
            SCOPED_TRACE(testing::Message() << f0 << " Hz " << percent << " %");
            const auto x = Windowed(Tone(f0 * (1 + percent / 100), 10000, 0.05, percent));
            const auto deviation = ToneDeviation(x.data(), f0);
            ASSERT_TRUE(deviation.has_value());
            EXPECT_NEAR(*deviation, percent, 0.05);
        }
    }
}

TEST(FrequencyCheckTest, StrongestFilterAtEitherEndGivesNoDeviation) {
    const double f0 = 941;
    for (const double percent : {-7.0, -5.2, 5.2, 7.0}) {
        SCOPED_TRACE(percent);
        const auto x = Windowed(Tone(f0 * (1 + percent / 100), 10000, 0.05));
        EXPECT_FALSE(ToneDeviation(x.data(), f0).has_value());
    }
}

TEST(FrequencyCheckTest, KeepsTonesWithin2Point4PercentAndRefusesBeyond2Point6ForEveryKey) {
    for (const char key : AllKeys) {
        const auto [lowHz, highHz] = KeyFrequencies(key);
        int lowIndex = 0, highIndex = 0;
        for (int t = 0; t < 8; ++t) {
            lowIndex = ToneFrequencies[t] == lowHz ? t : lowIndex;
            highIndex = ToneFrequencies[t] == highHz ? t : highIndex;
        }
        for (const double percent : {-2.6, -2.4, 2.4, 2.6}) {
            SCOPED_TRACE(testing::Message() << key << " " << percent << " %");
            const double factor = 1 + percent / 100;
            const bool refused = std::fabs(percent) > 2.5;
            EXPECT_EQ(TSpan(lowHz * factor, highHz).Rejects(lowIndex, highIndex), refused);
            EXPECT_EQ(TSpan(lowHz, highHz * factor).Rejects(lowIndex, highIndex), refused);
            EXPECT_EQ(TSpan(lowHz * factor, highHz * factor).Rejects(lowIndex, highIndex), refused);
        }
    }
}

TEST(FrequencyCheckTest, EngineDropsOffPitchKeysOnlyInStrictMode) {
    struct TCase {
        double LowPercent, HighPercent;
        bool Kept;
    };
    // Beyond 1.5 % the faithful detector itself starts to lose keys, but with the low tone 3.5 %
    // off it still finds most of them.
    const TCase cases[] = {{-1.5, -1.5, true}, {1.5, 1.5, true}, {-3.5, 0, false}, {3.5, 0, false}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.LowPercent << " " << c.HighPercent);
        TSignal signal;
        for (const char key : AllKeys) {
            const auto [low, high] = KeyFrequencies(key);
            Append(signal, TonePair(low * (1 + c.LowPercent / 100),
                                    high * (1 + c.HighPercent / 100), 8000, 8000, 0.08));
            Append(signal, Pause(0.08));
        }
        const std::string faithful = DecodeKeys(signal, false, false);
        EXPECT_EQ(DecodeKeys(signal, false, true), c.Kept ? faithful : "");
        EXPECT_GE(faithful.size(), c.Kept ? AllKeys.size() : AllKeys.size() / 2);
    }
}

TEST(FrequencyCheckTest, EngineRefusesTonesFarOffAndKeepsRowsAt2Point2) {
    // Each tone off in turn, in the four keys that use it, some starting 11 or 15 ms into a
    // block or with a louder column tone: none 3.5 % low or 4.3 % high is written, and row
    // tones 2.2 % off are from 45 ms.
    struct TCase {
        double Percent, Lead, Twist;
    };
    const TCase cases[] = {{-2.2, 0, 1},     {2.2, 0, 1},     {-3.5, 0, 1},     {4.3, 0, 1},
                           {-3.5, 0.015, 2}, {4.3, 0.015, 2}, {-3.5, 0.011, 1}, {4.3, 0.011, 1}};
    for (int tone = 0; tone < 8; ++tone) {
        for (const TCase &c : cases) {
            for (const double seconds : {0.03, 0.045, 0.08, 0.2}) {
                SCOPED_TRACE(testing::Message()
                             << ToneFrequencies[tone] << " Hz " << c.Percent << " % " << seconds
                             << " s lead " << c.Lead << " twist " << c.Twist);
                TSignal signal = Pause(c.Lead);
                std::string keys;
                for (const char key : AllKeys) {
                    auto [low, high] = KeyFrequencies(key);
                    double &shifted = low == ToneFrequencies[tone] ? low : high;
                    if (shifted != ToneFrequencies[tone]) {
                        continue;
                    }
                    shifted *= 1 + c.Percent / 100;
                    keys += key;
                    Append(signal, TonePair(low, high, 8000, 8000 * c.Twist, seconds));
                    Append(signal, Pause(0.08));
                }
                const std::string strict = DecodeKeys(signal, false, true);
                if (std::fabs(c.Percent) > 2.5) {
                    EXPECT_EQ(strict, "");
                } else if (tone < 4 && seconds > 0.04) {
                    // Beyond 1.5 % the detector itself loses column tones; row tones it finds.
                    EXPECT_EQ(strict, keys);
                }
            }
        }
    }
}

TEST(FrequencyCheckTest, NoteWithItsOctaveNearAKeyIsRefused) {
    // E5 and its octave lie 5.4 % below 697 Hz and 1.3 % below 1336 Hz: the faithful detector
    // reads the key 2. F#5 with its octave reads as 6 the same way.
    for (const double note : {659.26, 739.99}) {
        SCOPED_TRACE(note);
        TSignal signal;
        for (int strike = 0; strike < 4; ++strike) {
            TSignal bar = Tone(note, 7000, 0.3, strike);
            Mix(bar, Tone(2 * note, 6000, 0.3, 2.0 * strike));
            Append(bar, Pause(0.15));
            Append(signal, bar);
        }
        EXPECT_NE(DecodeKeys(signal, false, false), "");
        EXPECT_EQ(DecodeKeys(signal, false, true), "");
    }
}

TEST(FrequencyCheckTest, KeysBeyond2Point5PercentAreRefusedWhateverTheirLengthAndStart) {
    // Each tone off in turn, in the four keys that use it, for keys of 30 to 200 ms starting
    // anywhere in a block, at equal levels and with the column tone 6 dB louder: from 2.7 %
    // off none is written; within +-(1.5 % + 2 Hz) all from 40 ms are.
    const double within = 1.0; // stands for 1.5 % + 2 Hz, worked out per tone
    const double offsets[] = {-3.5, -2.7, 2.7, 3.5, within, -within};
    for (int tone = 0; tone < 8; ++tone) {
        for (const double percent : offsets) {
            for (const double seconds : {0.03, 0.04, 0.2}) {
                for (const double lead : {0.0, 0.0053, 0.011, 0.0187}) {
                    for (const double twist : {1.0, 2.0}) {
                        const double f0 = ToneFrequencies[tone];
                        const double factor = std::fabs(percent) == within
                                                  ? 1 + percent * (0.015 + 2 / f0)
                                                  : 1 + percent / 100;
                        SCOPED_TRACE(testing::Message()
                                     << f0 << " Hz x" << factor << " " << seconds << " s lead "
                                     << lead << " twist " << twist);
                        TSignal signal = Pause(lead);
                        std::string keys;
                        for (const char key : AllKeys) {
                            auto [low, high] = KeyFrequencies(key);
                            if (low != f0 && high != f0) {
                                continue;
                            }
                            (low == f0 ? low : high) *= factor;
                            keys += key;
                            Append(signal, TonePair(low, high, 8000, 8000 * twist, seconds));
                            Append(signal, Pause(0.08));
                        }
                        const std::string strict = DecodeKeys(signal, false, true);
                        if (std::fabs(percent) == within) {
                            if (seconds >= 0.04) {
                                EXPECT_EQ(strict, keys);
                            }
                        } else {
                            EXPECT_EQ(strict, "");
                        }
                    }
                }
            }
        }
    }
}
