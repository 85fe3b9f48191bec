// The strict guard alone: blocks of one key and a third tone at known levels
// either side of the 7 dB edge, checked against the plain windowed spectrum.
#include "dsp/StrictCheck.h"

#include "dsp/Block.h"
#include "dsp/ToneDetector.h"
#include "tests/support/DtmfSynth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

constexpr double BinWidth = BlockRate / BlockSamples; // 46.875 Hz
constexpr double TwoPi = 6.283185307179586;

struct TTone {
    double Frequency; // Hz
    double Amplitude; // fraction of FullScale
};

double Db(double db) { return std::pow(10.0, db / 20.0); }

// One block of the given tones (phases spread so that no two start together) with the
// detector's correlation sums of it.
struct TBlock {
    TBlockSamples Samples;
    std::array<double, 8> Sine{}, Cosine{};

    explicit TBlock(const std::vector<TTone> &tones) {
        TSignal signal;
        for (std::size_t i = 0; i < tones.size(); ++i) {
            Mix(signal, Tone(tones[i].Frequency, tones[i].Amplitude * FullScale, BlockSeconds,
                             0.7 * static_cast<double>(i)));
        }
        Samples = ToBlocks(ToPcm(signal)).at(0);
        for (int f = 0; f < 8; ++f) {
            const TToneSums sums =
                ToneSums(Samples.data(), BlockSamples, ToneFrequencies[f], BlockRate);
            Sine[f] = sums.S;
            Cosine[f] = sums.C;
        }
    }

    bool Rejects(int low, int high) const {
        return StrictRejectsKey(Samples.data(), low, high, Sine.data(), Cosine.data());
    }
};

// True for a bin that lies within 2.5 bins of one of the key's tones.
bool BesideKeyTone(int bin, int low, int high) {
    return std::abs(bin - ToneFrequencies[low] / BinWidth) <= 2.5 ||
           std::abs(bin - ToneFrequencies[high] / BinWidth) <= 2.5;
}

// The strongest other component against the stronger key tone, worked out the plain way: every
// Hann-windowed bin summed afresh.
double OtherToKeyRatio(const TBlock &block, int low, int high) {
    double other = 0.0;
    for (int k = 3; k <= 43; ++k) {
        if (BesideKeyTone(k, low, high)) {
            continue;
        }
        double re = 0.0, im = 0.0;
        for (int n = 0; n < BlockSamples; ++n) {
            const double window = 0.5 - 0.5 * std::cos(TwoPi * n / BlockSamples);
            const double x = block.Samples[n] / FullScale * window;
            const double angle = TwoPi * ((k * n) % BlockSamples) / BlockSamples;
            re += x * std::cos(angle);
            im -= x * std::sin(angle);
        }
        other =
            std::max(other, 2.0 / (BlockSamples / 2.0 * BlockSamples / 2.0) * (re * re + im * im));
    }
    const auto power = [&](int f) {
        return 2.0 * (block.Sine[f] * block.Sine[f] + block.Cosine[f] * block.Cosine[f]) /
               (1.0 * BlockSamples * BlockSamples);
    };
    return other / std::max(power(low), power(high));
}

} // namespace

TEST(StrictCheckTest, ThirdToneWithin7DbOfTheKeyIsRejectedOnEveryBinItLooksAt) {
    for (int low = 0; low < 4; ++low) {
        for (int high = 4; high < 8; ++high) {
            for (int bin = 3; bin <= 43; ++bin) {
                if (BesideKeyTone(bin, low, high)) {
                    continue;
                }
                SCOPED_TRACE(testing::Message()
                             << "tones " << low << "," << high << " bin " << bin);
                const double fl = ToneFrequencies[low], fh = ToneFrequencies[high];
                const double third = bin * BinWidth;
                EXPECT_TRUE(
                    TBlock({{fl, 0.4}, {fh, 0.4}, {third, 0.4 * Db(-6)}}).Rejects(low, high));
                EXPECT_FALSE(
                    TBlock({{fl, 0.4}, {fh, 0.4}, {third, 0.4 * Db(-8)}}).Rejects(low, high));
            }
        }
    }
}

TEST(StrictCheckTest, MeasuresAgainstTheStrongerKeyTone) {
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

TEST(StrictCheckTest, IgnoresComponentsBesideTheKeyTonesAndOutsideTheBand) {
    // Hann leakage of a bin-centred tone reaches only the bins either side of it, so each of these
    // tones at the key's own level stays out of every bin that is compared.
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

TEST(StrictCheckTest, DecidesAsThePlainWindowedSpectrumJustEitherSideOfTheEdge) {
    const double edge = std::pow(10.0, -0.7);
    int key = 0;
    for (double f = 60.0; f < 2200.0; f += 13.7, ++key) {
        const int low = key % 4;
        const int high = 4 + key / 4 % 4;
        const double fl = ToneFrequencies[low], fh = ToneFrequencies[high];
        const double probe = OtherToKeyRatio(TBlock({{fl, 0.3}, {fh, 0.3}, {f, 0.1}}), low, high);
        for (double offsetDb : {-0.3, 0.3}) {
            // The third tone dominates the other bins, so scaling it puts the block just below or
            // just above the edge.
            const double amplitude = std::min(0.4, 0.1 * std::sqrt(edge / probe) * Db(offsetDb));
            const TBlock block({{fl, 0.3}, {fh, 0.3}, {f, amplitude}});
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
