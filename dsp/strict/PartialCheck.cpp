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

struct TPartial {
    double Nominal; // the tone's nominal frequency
    int Multiple;   // the partial looked at
};

} // namespace

bool PartialCheckRejects(std::span<const std::int16_t> samples, char key) {
    samples = samples.first(std::min<std::size_t>(samples.size(), PartialSamples));
    const auto [lowIndex, highIndex] = KeyToneIndices(key);
    const TPartial partials[] = {{ToneFrequencies[lowIndex], 3}, {ToneFrequencies[highIndex], 2}};
    std::array<double, PartialSamples> x;
    const double windowSum = CentredHannWindowed(samples.data(), samples.size(), x.data());
    const int length = static_cast<int>(samples.size());
    const double bin = BlockRate / static_cast<double>(length);
    for (const TPartial &p : partials) {
        const auto tone = MeasureTone(samples.data(), samples.size(), p.Nominal);
        if (!tone) {
            continue;
        }
        double hz[Probes], power[Probes];
        for (int j = 0; j < Probes; ++j) {
            hz[j] = p.Multiple * tone->Hz * (1.0 + PartialFit * (j - ProbeSteps) / ProbeSteps);
        }
        GoertzelPowers(x.data(), length, hz, Probes, power);
        const int top = static_cast<int>(std::max_element(power, power + Probes) - power);
        double besideHz[std::size(Beside)], besidePower[std::size(Beside)];
        for (std::size_t j = 0; j < std::size(Beside); ++j) {
            besideHz[j] = hz[top] + Beside[j] * bin;
        }
        GoertzelPowers(x.data(), length, besideHz, static_cast<int>(std::size(Beside)),
                       besidePower);
        double besideMean = 0.0;
        for (const double b : besidePower) {
            besideMean += b / static_cast<double>(std::size(Beside));
        }
        // The tone's power in the same units as the Goertzel powers of the windowed samples.
        const double tonePower = std::pow(0.5 * tone->Amplitude * windowSum, 2);
        if (power[top] >= PartialRatio * tonePower && besideMean <= LineRatio * power[top]) {
            return true;
        }
    }
    return false;
}
