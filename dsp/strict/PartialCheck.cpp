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

constexpr double PartialRatio = 0.0630957344480193; // 10^(-12/10): 12 dB below, in power
constexpr double LineRatio = 0.1;                   // the spectrum beside a line: 10 dB below
constexpr double PartialFit = 0.003;                // looked for within 0.3 % of the multiple
constexpr int ProbeSteps = 2;                       // probes either side of the multiple
constexpr int Probes = 2 * ProbeSteps + 1;
// Where the spectrum beside a partial is read: bins from it, past its main lobe.
constexpr double Beside[] = {-6.0, -5.0, -4.0, -3.0, 3.0, 4.0, 5.0, 6.0};
constexpr int Multiples[] = {3, 2}; // the partials looked at, of the row and the column tone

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
    // Both partials' probes in one pass, then the spectrum beside each in another.
    constexpr int BesideCount = static_cast<int>(std::size(Beside));
    double hz[2 * Probes], power[2 * Probes], besideHz[2 * BesideCount],
        besidePower[2 * BesideCount];
    int top[2];
    for (int t = 0; t < 2; ++t) {
        const double at = Multiples[t] * (tones[t] ? tones[t]->Hz : 0.0);
        for (int j = 0; j < Probes; ++j) {
            hz[t * Probes + j] = at * (1.0 + PartialFit * (j - ProbeSteps) / ProbeSteps);
        }
    }
    GoertzelPowers(x.data(), length, hz, 2 * Probes, power);
    for (int t = 0; t < 2; ++t) {
        top[t] = t * Probes +
                 static_cast<int>(std::max_element(power + t * Probes, power + (t + 1) * Probes) -
                                  (power + t * Probes));
        for (int j = 0; j < BesideCount; ++j) {
            besideHz[t * BesideCount + j] = hz[top[t]] + Beside[j] * bin;
        }
    }
    GoertzelPowers(x.data(), length, besideHz, 2 * BesideCount, besidePower);
    for (int t = 0; t < 2; ++t) {
        if (!tones[t]) {
            continue;
        }
        double besideMean = 0.0;
        for (int j = 0; j < BesideCount; ++j) {
            besideMean += besidePower[t * BesideCount + j] / BesideCount;
        }
        // The tone's power in the same units as the Goertzel powers of the windowed samples.
        const double tonePower = std::pow(0.5 * tones[t]->Amplitude * windowSum, 2);
        const double partial = power[top[t]];
        if (partial >= PartialRatio * tonePower && besideMean <= LineRatio * partial) {
            return true;
        }
    }
    return false;
}
