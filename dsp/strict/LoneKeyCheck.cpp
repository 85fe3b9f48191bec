// The tones are measured as --measure measures a written key. The loudness
// comparison scans the Hann-windowed spectrum in half bins, away from the key's
// tones by three bins and their 3.5 % of search; each tone's power is the
// largest of filters a quarter of a percent apart within that search.
#include "dsp/strict/LoneKeyCheck.h"

#include "dsp/Block.h"
#include "dsp/ToneDetector.h"
#include "dsp/measure/Constants.h"
#include "dsp/measure/Goertzel.h"
#include "dsp/measure/HannWindow.h"
#include "dsp/measure/ToneMeasure.h"
#include "dsp/strict/ToneGroups.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace {

constexpr double AllowedShare = 0.015; // a lone key's tones within 1.5 % + 2 Hz
constexpr double AllowedHz = 2.0;
constexpr double ToneSearch = 0.035; // each tone is looked for within 3.5 %
constexpr int ToneSteps = 14;        // filters at -3.5 .. +3.5 %, a quarter percent apart
constexpr int FiltersPerTone = 2 * ToneSteps + 1;
constexpr double SideBins = 3.0; // the tone's main lobe and more
constexpr int MostScanned = 320; // half bins of 4096 samples between 140 Hz and 2 kHz: 318

// The tone near nominal, measured over all the samples, if it lies within 1.5 % + 2 Hz of it.
std::optional<TToneMeasurement> OnPitch(const std::int16_t *samples, std::size_t count,
                                        double nominal) {
    const auto tone = MeasureTone(samples, count, nominal);
    if (tone && std::fabs(tone->Hz - nominal) <= AllowedShare * nominal + AllowedHz) {
        return tone;
    }
    return std::nullopt;
}

} // namespace

bool LoneKeyCheckRejects(std::span<const std::int16_t> samples, char key) {
    const auto [lowIndex, highIndex] = KeyToneIndices(key);
    const double nominal[] = {ToneFrequencies[lowIndex], ToneFrequencies[highIndex]};
    const auto row = OnPitch(samples.data(), samples.size(), nominal[0]);
    if (!row) {
        return true;
    }
    const auto column = OnPitch(samples.data(), samples.size(), nominal[1]);
    if (!column || !TwistAccepted(row->Amplitude, column->Amplitude)) {
        return true;
    }
    const int length = static_cast<int>(std::min<std::size_t>(samples.size(), LoneSpectrumSamples));
    std::array<double, LoneSpectrumSamples> x;
    CentredHannWindowed(samples.data(), static_cast<std::size_t>(length), x.data());
    std::array<double, 2 * FiltersPerTone + MostScanned> hz, power;
    int probes = 0;
    for (const double f : nominal) {
        for (int j = -ToneSteps; j <= ToneSteps; ++j) {
            hz[probes++] = f * (1.0 + ToneSearch * j / ToneSteps);
        }
    }
    const double bin = BlockRate / length;
    for (double f = BandLowestHz; f <= BandHighestHz && probes < static_cast<int>(hz.size());
         f += bin / 2) {
        const auto beside = [&](double tone) {
            return std::fabs(f - tone) < SideBins * bin + ToneSearch * tone;
        };
        if (!beside(nominal[0]) && !beside(nominal[1])) {
            hz[probes++] = f;
        }
    }
    GoertzelPowers(x.data(), length, hz.data(), probes, power.data());
    const double strongest = *std::max_element(power.begin(), power.begin() + 2 * FiltersPerTone);
    return std::any_of(power.begin() + 2 * FiltersPerTone, power.begin() + probes,
                       [&](double p) { return p > strongest; });
}
