// The strict guard alone: blocks built from bin-centred tones at known levels
// around the 7 dB edge.
#include "dsp/StrictCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr int Count = 1024;
constexpr double Rate = 48000.0;
constexpr double BinWidth = Rate / Count;
constexpr double TwoPi = 6.283185307179586477;
constexpr std::array<double, 8> Tones = {697, 770, 852, 941, 1209, 1336, 1477, 1633};

struct TTone {
    double Frequency; // Hz
    double Amplitude; // of full scale, 29000
};

double Db(double db) { return std::pow(10.0, db / 20.0); }

// A block of the given tones, their phases spread so that no two start
// together.
struct TBlock {
    std::array<std::int16_t, Count> Samples{};
    std::array<double, 8> Sine{}, Cosine{}; // the detector's correlation sums

    explicit TBlock(const std::vector<TTone> &tones) {
        for (int n = 0; n < Count; ++n) {
            double v = 0.0;
            for (std::size_t i = 0; i < tones.size(); ++i) {
                v += tones[i].Amplitude *
                     std::sin(TwoPi * tones[i].Frequency * n / Rate + 0.7 * static_cast<double>(i));
            }
            Samples[n] = static_cast<std::int16_t>(std::lround(29000.0 * v));
        }
        for (int f = 0; f < 8; ++f) {
            const double step = TwoPi * Tones[f] / Rate;
            for (int n = 0; n < Count; ++n) {
                const double x = Samples[n] / 29000.0;
                Sine[f] += x * std::sin(n * step);
                Cosine[f] += x * std::cos(n * step);
            }
        }
    }

    bool Rejects(int low, int high) const {
        return StrictRejectsKey(Samples.data(), low, high, Sine.data(), Cosine.data());
    }
};

// The check's figures the plain way: every windowed bin summed afresh, powers
// scaled as in the guard.
double OtherToKeyRatio(const TBlock &block, int low, int high) {
    double other = 0.0;
    for (int k = 3; k <= 43; ++k) {
        if (std::abs(k - Tones[low] / BinWidth) <= 2.5 ||
            std::abs(k - Tones[high] / BinWidth) <= 2.5) {
            continue;
        }
        double re = 0.0, im = 0.0;
        for (int n = 0; n < Count; ++n) {
            const double x = block.Samples[n] / 29000.0 * (0.5 - 0.5 * std::cos(TwoPi * n / Count));
            const double angle = TwoPi * ((k * n) % Count) / Count;
            re += x * std::cos(angle);
            im -= x * std::sin(angle);
        }
        other = std::max(other, 2.0 / (Count / 2.0 * Count / 2.0) * (re * re + im * im));
    }
    const auto power = [&](int f) {
        return 2.0 * (block.Sine[f] * block.Sine[f] + block.Cosine[f] * block.Cosine[f]) /
               (1.0 * Count * Count);
    };
    return other / std::max(power(low), power(high));
}

bool NearKeyTone(int bin, int low, int high) {
    return std::abs(bin - Tones[low] / BinWidth) <= 2.5 ||
           std::abs(bin - Tones[high] / BinWidth) <= 2.5;
}

} // namespace

TEST(StrictCheck, ThirdToneWithin7DbOfTheKeyIsRejectedOnEveryBinItLooksAt) {
    for (int low = 0; low < 4; ++low) {
        for (int high = 4; high < 8; ++high) {
            for (int bin = 3; bin <= 43; ++bin) {
                if (NearKeyTone(bin, low, high)) {
                    continue;
                }
                SCOPED_TRACE(testing::Message()
                             << "tones " << low << "," << high << " bin " << bin);
                const double third = bin * BinWidth;
                EXPECT_TRUE(TBlock({{Tones[low], 0.4}, {Tones[high], 0.4}, {third, 0.4 * Db(-6)}})
                                .Rejects(low, high));
                EXPECT_FALSE(TBlock({{Tones[low], 0.4}, {Tones[high], 0.4}, {third, 0.4 * Db(-8)}})
                                 .Rejects(low, high));
            }
        }
    }
}

TEST(StrictCheck, MeasuresAgainstTheStrongerKeyTone) {
    struct TCase {
        double LowDb, HighDb, ThirdDb;
        bool Rejected;
    };
    // The third tone sits at 1031.25 Hz, well away from both tones of the key 1.
    const TCase cases[] = {
        {0, -6, -6, true},  {0, -6, -8, false}, {-6, 0, -6, true},
        {-6, 0, -8, false}, {0, -4, -8, false}, {-4, 0, -8, false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.LowDb << " " << c.HighDb << " " << c.ThirdDb);
        const TBlock block(
            {{697, 0.4 * Db(c.LowDb)}, {1209, 0.4 * Db(c.HighDb)}, {1031.25, 0.4 * Db(c.ThirdDb)}});
        EXPECT_EQ(block.Rejects(0, 4), c.Rejected);
    }
}

TEST(StrictCheck, IgnoresComponentsBesideTheKeyTonesAndOutsideTheBand) {
    // Hann leakage of a bin-centred tone reaches only the bins either side of it,
    // so each of these tones at the key's own level stays out of every bin that
    // is compared.
    const double beside[] = {
        16 * BinWidth, // 750 Hz: its bins 15..17 all lie within 2.5 bins of 697 Hz
        27 * BinWidth, // 1265.6 Hz: bins 26..28, within 2.5 bins of 1209 Hz
        1 * BinWidth,  // 46.9 Hz: bins 0..2, below the band
        45 * BinWidth, // 2109.4 Hz: bins 44..46, above the band
    };
    for (double f : beside) {
        SCOPED_TRACE(f);
        EXPECT_FALSE(TBlock({{697, 0.3}, {1209, 0.3}, {f, 0.3}}).Rejects(0, 4));
    }
}

TEST(StrictCheck, DecidesAsAPlainWindowedSpectrumDoesJustEitherSideOfTheEdge) {
    const double edge = std::pow(10.0, -0.7);
    int key = 0;
    for (double f = 60.0; f < 2200.0; f += 13.7, ++key) {
        const int low = key % 4;
        const int high = 4 + key / 4 % 4;
        const double probe =
            OtherToKeyRatio(TBlock({{Tones[low], 0.3}, {Tones[high], 0.3}, {f, 0.1}}), low, high);
        for (double offsetDb : {-0.3, 0.3}) {
            // Levels scale the third tone's power, so this puts it just below or
            // above the edge.
            const double amplitude = std::min(0.4, 0.1 * std::sqrt(edge / probe) * Db(offsetDb));
            const TBlock block({{Tones[low], 0.3}, {Tones[high], 0.3}, {f, amplitude}});
            const double ratio = OtherToKeyRatio(block, low, high) / edge;
            if (std::abs(10.0 * std::log10(ratio)) < 0.05) {
                continue;
            }
            SCOPED_TRACE(testing::Message()
                         << f << " Hz, " << 10.0 * std::log10(ratio) << " dB from the edge");
            EXPECT_EQ(block.Rejects(low, high), ratio > 1.0);
        }
    }
}
