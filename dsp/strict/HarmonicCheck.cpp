// The stretch is Hann-windowed; each tone's frequency is the strongest of
// fifteen filters half a percent apart, refined by a parabola. Every pitch that
// has both tones as harmonics (to 1 %) is tried where the window tells its
// harmonics from the tones (three of its bins apart or more), and its harmonics
// next to the tones are looked for a percent either side of where they lie.
#include "dsp/strict/HarmonicCheck.h"

#include "dsp/Block.h"
#include "dsp/ToneDetector.h"
#include "dsp/measure/Constants.h"
#include "dsp/measure/FilterPeak.h"
#include "dsp/measure/Goertzel.h"
#include "dsp/measure/HannWindow.h"
#include "dsp/strict/VoiceSeries.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace {

constexpr double LowestPitch = 100.0;
constexpr double HighestPitch = 400.0;
constexpr double ResolvedBins = 3.0; // a pitch's harmonics this far from the tones are seen
constexpr double PitchFit = 0.01;    // both tones within 1 % of harmonics of the pitch
constexpr double NeighbourRatio = 0.0630957344480193; // 10^-1.2: 12 dB below, in power
// Tones that are harmonics of one pitch to 0.2 %, as a voice's are and a key's by chance only:
// their neighbours count from 20 dB below, where they stand 9 dB above the spectrum halfway to
// the next harmonics (a voice's harmonics are peaks; a codec's noise beside a key is flat).
constexpr double ExactFit = 0.002;
constexpr double ExactNeighbourRatio = 0.01;
constexpr double AboveFloorRatio = 8.0;
constexpr int FilterSteps = 7; // filters at -3.5 .. +3.5 % of each tone
constexpr double FilterStep = 0.005;
constexpr int FiltersPerTone = 2 * FilterSteps + 1;
constexpr int MostPitches = 24;           // pitches tried for any key: column tone / 100 Hz at most
constexpr int Probes = 3;                 // where a harmonic is looked for: -1, 0 and +1 %
constexpr int ProbesPerSpot = Probes + 2; // and halfway to the harmonics either side
constexpr int SpotsPerPitch = 4;          // the harmonics below and above each tone

// The peak of FiltersPerTone powers of the filters around nominal, refined on their magnitudes.
TTonePeak PeakOf(const double *power, double nominal) {
    const TFilterPeak peak =
        StrongestFilter(std::span(power, FiltersPerTone), TPeakScale::Magnitude);
    return {nominal * (1.0 + FilterStep * (peak.Index - FilterSteps + peak.Offset)),
            power[peak.Index]};
}

// A pitch both tones are harmonics of, and its harmonics beside them.
struct TPitch {
    int Spots = 0;                                 // harmonics looked for
    bool Exact = false;                            // both tones within ExactFit of harmonics
    double Pitch = 0;                              // the pitch
    std::array<double, SpotsPerPitch> Hz{};        // where
    std::array<double, SpotsPerPitch> TonePower{}; // the power of the key tone beside each
};

} // namespace

bool HarmonicCheckRejects(std::span<const std::int16_t> samples, char key) {
    const auto [lowIndex, highIndex] = KeyToneIndices(key);
    const int length = static_cast<int>(std::min<std::size_t>(samples.size(), HarmonicSamples));
    std::array<double, HarmonicSamples> x;
    CentredHannWindowed(samples.data(), static_cast<std::size_t>(length), x.data());
    const double nominal[] = {ToneFrequencies[lowIndex], ToneFrequencies[highIndex]};
    double hz[2 * FiltersPerTone];
    for (int t = 0; t < 2; ++t) {
        for (int j = 0; j < FiltersPerTone; ++j) {
            hz[t * FiltersPerTone + j] = nominal[t] * (1.0 + FilterStep * (j - FilterSteps));
        }
    }
    double power[2 * FiltersPerTone];
    GoertzelPowers(x.data(), length, hz, 2 * FiltersPerTone, power);
    const TTonePeak low = PeakOf(power, nominal[0]);
    const TTonePeak high = PeakOf(power + FiltersPerTone, nominal[1]);
    if (VoiceSeriesSounds(x.data(), length, low, high)) {
        return true;
    }

    std::array<TPitch, MostPitches> pitches;
    int pitchCount = 0;
    const double finest = std::max(LowestPitch, ResolvedBins * BlockRate / length);
    for (int n = 2; high.Hz / n >= finest && pitchCount < MostPitches; ++n) {
        const double pitch = high.Hz / n;
        const int m = static_cast<int>(std::lround(low.Hz / pitch));
        if (pitch > HighestPitch || m < 1 || m >= n ||
            std::fabs(m * pitch - low.Hz) > PitchFit * low.Hz) {
            continue;
        }
        TPitch &p = pitches[pitchCount];
        p.Spots = 0;
        p.Exact = std::fabs(m * pitch - low.Hz) <= ExactFit * low.Hz;
        p.Pitch = pitch;
        const auto spot = [&](int k, double tonePower) {
            const double at = k * pitch;
            if (at >= BandLowestHz && at <= BandHighestHz) {
                p.Hz[p.Spots] = at;
                p.TonePower[p.Spots] = tonePower;
                ++p.Spots;
            }
        };
        spot(m - 1, low.Power);
        if (m + 1 < n) {
            spot(m + 1, low.Power);
        }
        if (n - 1 > m + 1) {
            spot(n - 1, high.Power);
        }
        spot(n + 1, high.Power);
        if (p.Spots >= 2) {
            ++pitchCount;
        }
    }

    std::array<double, MostPitches * SpotsPerPitch * ProbesPerSpot> probeHz, probePower;
    int probes = 0;
    for (int i = 0; i < pitchCount; ++i) {
        for (int s = 0; s < pitches[i].Spots; ++s) {
            for (int j = -1; j <= 1; ++j) {
                probeHz[probes++] = pitches[i].Hz[s] * (1.0 + 0.01 * j);
            }
            probeHz[probes++] = pitches[i].Hz[s] - pitches[i].Pitch / 2;
            probeHz[probes++] = pitches[i].Hz[s] + pitches[i].Pitch / 2;
        }
    }
    GoertzelPowers(x.data(), length, probeHz.data(), probes, probePower.data());
    const double *at = probePower.data();
    for (int i = 0; i < pitchCount; ++i) {
        const TPitch &p = pitches[i];
        int sounding = 0;
        for (int s = 0; s < p.Spots; ++s, at += ProbesPerSpot) {
            const double harmonic = *std::max_element(at, at + Probes);
            const bool sounds =
                p.Exact ? harmonic >= ExactNeighbourRatio * p.TonePower[s] &&
                              harmonic >= AboveFloorRatio * 0.5 * (at[Probes] + at[Probes + 1])
                        : harmonic >= NeighbourRatio * p.TonePower[s];
            if (sounds) {
                ++sounding;
            }
        }
        if (sounding >= std::min(3, p.Spots)) {
            return true;
        }
    }
    return false;
}
