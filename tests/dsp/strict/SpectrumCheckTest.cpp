// The strict guard alone: blocks of one key and other tones at known levels
// either side of each edge (nothing within 7 dB passes; beside the key's tones a
// third component within 3 dB of the stronger tone or not 1 dB below the weaker
// refuses, away from them one more than 3 dB above the weaker; the key's share of
// the band and its groups), checked against the plain windowed spectrum.
#include "dsp/strict/SpectrumCheck.h"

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

struct TTone {
    double Frequency; // Hz
    double Amplitude; // fraction of FullScale
};

double Db(double db) { return std::pow(10.0, db / 20.0); }

// One block of the given tones (phases spread so that no two start together) with the
// detector's correlation sums of it.
struct TBlock {
    TBlockSamples Samples;
    TBlockToneSums Sums{};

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
            Sums.S[f] = sums.S;
            Sums.C[f] = sums.C;
        }
    }

    bool Rejects(int low, int high) const {
        return SpectrumCheckRejects(Samples, KeyTable[low * 8 + high], Sums);
    }
};

// True for a frequency within reach bins of one of the key's tones: within 2.5 it merges with
// the tone, within 5.5 it is where a voice's next harmonic would lie.
bool BesideKeyTone(double bin, int low, int high, double reach = 2.5) {
    return std::abs(bin - ToneFrequencies[low] / BinWidth) <= reach ||
           std::abs(bin - ToneFrequencies[high] / BinWidth) <= reach;
}

// True for a frequency within 2.5 bins of a keypad tone: beside the key's own tones it merges
// with them, beside the others the group check may refuse it.
bool NearKeypadTone(double f) {
    return std::any_of(ToneFrequencies.begin(), ToneFrequencies.end(),
                       [f](double t) { return std::abs(f - t) <= 2.5 * BinWidth; });
}

// The strongest other component against the stronger key tone (or the weaker), worked out the
// plain way: every Hann-windowed bin summed afresh.
double OtherToKeyRatio(const TBlock &block, int low, int high, bool weaker = false) {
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
        return 2.0 * (block.Sums.S[f] * block.Sums.S[f] + block.Sums.C[f] * block.Sums.C[f]) /
               (1.0 * BlockSamples * BlockSamples);
    };
    return other / (weaker ? std::min(power(low), power(high)) : std::max(power(low), power(high)));
}

} // namespace

TEST(SpectrumCheckTest, EachEdgeOfTheThirdComponentOnEveryBinItLooksAt) {
    struct TCase {
        double WeakDb;     // the key's weaker (column) tone against its row tone
        double ThirdDb;    // the third tone against the row tone
        bool RejectedNear; // when it lies within 5.5 bins of a key tone, where harmonics would
        bool RejectedFar;  // when it lies further away, where a formant under a key may
    };
    const TCase cases[] = {
        {0, -2, true, false},   // within 3 dB of the stronger tone
        {0, 2, true, false},    // louder than the key, but only 2 dB above its weaker tone
        {0, 4, true, true},     // 4 dB above the weaker tone
        {0, -6, false, false},  // 3 to 7 dB below, and the key passes every check of its own
        {-9, -8, false, false}, // nothing within 7 dB: passes as it always has, twist or not
        {-9, -5, true, true},   // 4 dB above the weaker tone
    };
    for (const TCase &c : cases) {
        for (int low = 0; low < 4; ++low) {
            for (int high = 4; high < 8; ++high) {
                for (int bin = 3; bin <= 43; ++bin) {
                    // Beside the other keypad tones the group check speaks (below); a bin just
                    // outside the near zone still has its main lobe in it.
                    if (BesideKeyTone(bin, low, high) || NearKeypadTone(bin * BinWidth) ||
                        BesideKeyTone(bin, low, high, 6.5) != BesideKeyTone(bin, low, high, 5.5)) {
                        continue;
                    }
                    SCOPED_TRACE(testing::Message()
                                 << "third " << c.ThirdDb << " dB, weaker " << c.WeakDb
                                 << " dB, tones " << low << "," << high << " bin " << bin);
                    const TBlock block({{ToneFrequencies[low], 0.25},
                                        {ToneFrequencies[high], 0.25 * Db(c.WeakDb)},
                                        {bin * BinWidth, 0.25 * Db(c.ThirdDb)}});
                    EXPECT_EQ(block.Rejects(low, high),
                              BesideKeyTone(bin, low, high, 5.5) ? c.RejectedNear : c.RejectedFar);
                }
            }
        }
    }
}

TEST(SpectrumCheckTest, EachCheckEitherSideOfItsEdge) {
    struct TCase {
        const char *Name;
        std::vector<TTone> Tones; // the key 1 (697 and 1209 Hz) and what sounds with it
        bool Rejected;
    };
    const double k = 0.3;
    const double f = 0.25; // room for a component louder than the key
    // 234.4, 468.8, 1031.25 and 1875 Hz fall on bin centres, well away from every keypad tone.
    const TCase cases[] = {
        {"third -2 dB under the stronger tone",
         {{697, k}, {1209, k * Db(-3)}, {1031.25, k * Db(-2)}},
         true},
        {"third -5.5 dB: 1.5 dB under the weaker tone",
         {{697, k}, {1209, k * Db(-4)}, {1031.25, k * Db(-5.5)}},
         false},
        {"third -3.5 dB: 0.5 dB over the weaker tone",
         {{697, k}, {1209, k * Db(-4)}, {1031.25, k * Db(-3.5)}},
         true},
        {"third at -5 dB, two more at -9 dB: 78 % share",
         {{697, k}, {1209, k}, {1031.25, k * Db(-5)}, {234.375, k * Db(-9)}, {1875, k * Db(-9)}},
         false},
        {"third at -5 dB, four more at -8 dB: 68 % share",
         {{697, k},
          {1209, k},
          {1031.25, k * Db(-5)},
          {234.375, k * Db(-8)},
          {468.75, k * Db(-8)},
          {1500, k * Db(-8)},
          {1875, k * Db(-8)}},
         true},
        {"four at -8 dB alone: 68 % share, but nothing within 7 dB",
         {{697, k},
          {1209, k},
          {234.375, k * Db(-8)},
          {468.75, k * Db(-8)},
          {1500, k * Db(-8)},
          {1875, k * Db(-8)}},
         false},
        {"46.9 and 2109.4 Hz at the key's level: outside the band",
         {{697, k}, {1209, k}, {BinWidth, k}, {45 * BinWidth, k}},
         false},
        {"third at -5 dB, 770 Hz at -8 dB",
         {{697, k}, {1209, k}, {1031.25, k * Db(-5)}, {770, k * Db(-8)}},
         false},
        {"third at -5 dB, 770 Hz at -4 dB",
         {{697, k}, {1209, k}, {1031.25, k * Db(-5)}, {770, k * Db(-4)}},
         true},
        {"770 Hz at -4 dB alone: nothing within 7 dB",
         {{697, k}, {1209, k}, {770, k * Db(-4)}},
         false},
        {"1336 Hz at -4 dB", {{697, k}, {1209, k}, {1336, k * Db(-4)}}, true},
        {"1336 Hz at -6 dB", {{697, k}, {1209, k}, {1336, k * Db(-6)}}, false},
        {"1633 Hz 2 dB under the weaker 1209 Hz, nothing else near: two column tones",
         {{697, k}, {1209, k * Db(-9)}, {1633, k * Db(-11)}},
         true},
        {"1633 Hz 4 dB under the weaker 1209 Hz",
         {{697, k}, {1209, k * Db(-9)}, {1633, k * Db(-13)}},
         false},
        {"a formant at 234.4 Hz 2 dB over both tones, groups clean",
         {{697, f}, {1209, f}, {234.375, f * Db(2)}},
         false},
        {"the formant with 770 Hz 10 dB under 697 Hz: groups not clean enough",
         {{697, f}, {1209, f}, {234.375, f * Db(2)}, {770, f * Db(-10)}},
         true},
        {"the formant with a harmonic at 1031.25 Hz, 178 Hz under 1209 Hz, at -5 dB",
         {{697, f}, {1209, f}, {234.375, f * Db(2)}, {1031.25, f * Db(-5)}},
         true},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(TBlock(c.Tones).Rejects(0, 4), c.Rejected);
    }
}

TEST(SpectrumCheckTest, DecidesAsThePlainWindowedSpectrumJustEitherSideOfEachEdge) {
    struct TEdge {
        double Db;     // the edge: the third component's power against the stronger key tone
                       // (the weaker one away from the tones)
        double WeakDb; // the key's column tone against its row tone
        bool Near;     // the third component within 4.5 bins of a key tone, or beyond 6.5
    };
    // Beside the key's tones: a balanced key passes its own checks, so only the 3 dB edge counts;
    // with its column tone 9 dB down, anything over the 7 dB edge is also over the weaker tone.
    // Away from them the edge is 3 dB above the weaker tone.
    for (const TEdge edge : {TEdge{-3, 0, true}, TEdge{-7, -9, true}, TEdge{3, -9, false}}) {
        const bool weaker = !edge.Near;
        const double ratioAtEdge = std::pow(10.0, edge.Db / 10.0);
        int key = 0;
        for (double f = 60.0; f < 2200.0; f += 13.7, ++key) {
            const int low = key % 4;
            const int high = 4 + key / 4 % 4;
            // A component between bins has its two top bins in view: well inside the near zone
            // or well outside it.
            if (NearKeypadTone(f) || BesideKeyTone(f / BinWidth, low, high, 4.5) != edge.Near ||
                BesideKeyTone(f / BinWidth, low, high, 6.5) != edge.Near) {
                continue;
            }
            const std::vector<TTone> tones = {{ToneFrequencies[low], 0.3},
                                              {ToneFrequencies[high], 0.3 * Db(edge.WeakDb)}};
            std::vector<TTone> probeTones = tones;
            probeTones.push_back({f, 0.1});
            const double probe = OtherToKeyRatio(TBlock(probeTones), low, high, weaker);
            for (double offsetDb : {-0.3, 0.3}) {
                // The third tone dominates the other bins, so scaling it puts the block just
                // below or just above the edge.
                std::vector<TTone> blockTones = tones;
                blockTones.push_back(
                    {f, std::min(0.4, 0.1 * std::sqrt(ratioAtEdge / probe) * Db(offsetDb))});
                const TBlock block(blockTones);
                const double ratio = OtherToKeyRatio(block, low, high, weaker) / ratioAtEdge;
                if (std::abs(10.0 * std::log10(ratio)) < 0.05) {
                    continue;
                }
                SCOPED_TRACE(testing::Message() << edge.Db << " dB edge, " << f << " Hz, "
                                                << 10.0 * std::log10(ratio) << " dB from it");
                EXPECT_EQ(block.Rejects(low, high), ratio > 1.0);
            }
        }
    }
}
