// The row tone's second partial is not looked at: it lies 4 % from a column
// tone for six keys, and through AMR-NB a key's row tone often carries one of
// its own. The column tone's third partial lies above a phone channel's band.
// Noise as loud as a partial (a radio channel below its threshold) is no line.
#include "dsp/strict/PartialCheck.h"

#include "dsp/Block.h"
#include "dsp/ToneDetector.h"
#include "dsp/measure/Goertzel.h"
#include "dsp/measure/HannWindow.h"
#include "dsp/measure/ToneMeasure.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr double PartialFit = 0.003; // looked for within 0.3 % of the multiple
constexpr int ProbeSteps = 2;        // probes either side of the multiple
constexpr int Probes = 2 * ProbeSteps + 1;
// Where the spectrum beside a line is read: bins from it, past its main lobe.
constexpr double Beside[] = {-6.0, -5.0, -4.0, -3.0, 3.0, 4.0, 5.0, 6.0};
constexpr int BesideCount = static_cast<int>(std::size(Beside));
constexpr double ApartBins = 3.0; // a note an octave below is looked for this far from the row tone

// A line looked for at a multiple of one of the key's tones.
struct TLine {
    int Tone;           // 0 the row tone, 1 the column tone
    double Multiple;    // of the tone's frequency
    double LevelRatio;  // at least this share of the tone's power
    double BesideRatio; // the spectrum beside it at most this share of its power
};

// The row tone's third and the column tone's second partial, from 12 dB below the tone and
// 10 dB above the spectrum beside them; and a note an octave below the column tone, from 3 dB
// below it and 20 dB above the spectrum beside it: there, among the row tones and a voice's
// first formant, only a clear line counts.
constexpr TLine Lines[] = {
    {0, 3.0, 0.0630957344480193, 0.1},
    {1, 2.0, 0.0630957344480193, 0.1},
    {1, 0.5, 0.501187233627272, 0.01},
};
constexpr int LineCount = static_cast<int>(std::size(Lines));

} // namespace

bool PartialCheckRejects(std::span<const std::int16_t> samples, char key) {
    samples = samples.first(std::min<std::size_t>(samples.size(), PartialSamples));
    const auto [lowIndex, highIndex] = KeyToneIndices(key);
    const auto tones = MeasureTones(samples.data(), samples.size(), ToneFrequencies[lowIndex],
                                    ToneFrequencies[highIndex]);
    if (!tones[0] && !tones[1]) {
        return false;
    }
    std::array<double, PartialSamples> x;
    const double windowSum = CentredHannWindowed(samples.data(), samples.size(), x.data());
    const int length = static_cast<int>(samples.size());
    const double bin = BlockRate / static_cast<double>(length);
    // Every line's probes in one pass, then the spectrum beside each in another.
    double hz[LineCount * Probes], power[LineCount * Probes];
    double besideHz[LineCount * BesideCount], besidePower[LineCount * BesideCount];
    int top[LineCount];
    for (int i = 0; i < LineCount; ++i) {
        const auto &tone = tones[static_cast<std::size_t>(Lines[i].Tone)];
        const double at = Lines[i].Multiple * (tone ? tone->Hz : 0.0);
        for (int j = 0; j < Probes; ++j) {
            hz[i * Probes + j] = at * (1.0 + PartialFit * (j - ProbeSteps) / ProbeSteps);
        }
    }
    GoertzelPowers(x.data(), length, hz, LineCount * Probes, power);
    for (int i = 0; i < LineCount; ++i) {
        const double *p = power + i * Probes;
        top[i] = i * Probes + static_cast<int>(std::max_element(p, p + Probes) - p);
        for (int j = 0; j < BesideCount; ++j) {
            besideHz[i * BesideCount + j] = hz[top[i]] + Beside[j] * bin;
        }
    }
    GoertzelPowers(x.data(), length, besideHz, LineCount * BesideCount, besidePower);
    for (int i = 0; i < LineCount; ++i) {
        const TLine &line = Lines[i];
        const auto &tone = tones[static_cast<std::size_t>(line.Tone)];
        // A line below the tones is no line of its own where the row tone's lobe reaches it.
        if (!tone || (line.Multiple < 1.0 && tones[0] &&
                      std::fabs(hz[top[i]] - tones[0]->Hz) < ApartBins * bin)) {
            continue;
        }
        double besideMean = 0.0;
        for (int j = 0; j < BesideCount; ++j) {
            besideMean += besidePower[i * BesideCount + j] / BesideCount;
        }
        // The tone's power in the same units as the Goertzel powers of the windowed samples.
        const double tonePower = std::pow(0.5 * tone->Amplitude * windowSum, 2);
        const double at = power[top[i]];
        if (at >= line.LevelRatio * tonePower && besideMean <= line.BesideRatio * at) {
            return true;
        }
    }
    return false;
}
