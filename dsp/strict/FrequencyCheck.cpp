// Eleven Goertzel filters a percent apart around each key tone on the stretch of
// the 2048-sample span where both tones sound (each at half its level or more),
// Hann-windowed over that stretch alone: a tone that fills only part of the span
// is measured where it is, without the edges where it starts or stops. The
// tone's deviation is the strongest filter refined by a parabola through the
// logarithms of its power and its neighbours'.
#include "dsp/strict/FrequencyCheck.h"

#include "dsp/Block.h"
#include "dsp/ToneDetector.h"
#include "dsp/measure/CleanStretch.h"
#include "dsp/measure/Constants.h"
#include "dsp/measure/FilterPeak.h"
#include "dsp/measure/Goertzel.h"
#include "dsp/measure/HannWindow.h"
#include "dsp/measure/ToneEnvelope.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace {

constexpr int Filters = 2 * DeviationSteps + 1; // filters per tone

double FilterFrequency(double f0, int j) { return f0 * (1.0 + j / 100.0); }

// The deviation from eleven powers at -5..+5 %, or nullopt when the largest is at an end.
std::optional<double> DeviationOfPowers(const double *p) {
    const TFilterPeak peak = StrongestFilter(std::span(p, Filters), TPeakScale::LogPower);
    if (peak.Index == 0 || peak.Index == Filters - 1) {
        return std::nullopt;
    }
    return peak.Index - DeviationSteps + peak.Offset;
}

void FillFrequencies(double f0, double *hz) {
    for (int j = 0; j < Filters; ++j) {
        hz[j] = FilterFrequency(f0, j - DeviationSteps);
    }
}

bool Refused(const std::optional<double> &deviation) {
    return !deviation || std::fabs(*deviation) > AllowedDeviation;
}

using TSpanValues = std::array<double, CheckedSamples>;

// The stretch from..to of x where both tones stand at half their largest level in x or more:
// the longest such run, taken to the span's end where it reaches the last point an envelope
// covers; the whole span when that run is too short to tell.
std::pair<int, int> SoundingStretch(const TSpanValues &x, double lowHz, double highHz) {
    const double hz[] = {lowHz, highHz};
    std::array<double, 2 * 2 * CheckedSamples> work;
    const std::size_t points =
        ToneSums(x.data(), CheckedSamples, hz, EnvelopeSumLength, work.data());
    TSpanValues env[2];
    double *const out[] = {env[0].data(), env[1].data()};
    ToneAmplitudes(work.data(), 2, EnvelopeSumLength, 0, points, out);
    const auto largest = [&](const TSpanValues &e) {
        return *std::max_element(e.begin(), e.begin() + static_cast<std::ptrdiff_t>(points));
    };
    const auto [from, to] =
        SoundingRun(env[0].data(), env[1].data(), points, EdgeShare * largest(env[0]),
                    EdgeShare * largest(env[1]), CheckedSamples);
    return {static_cast<int>(from), static_cast<int>(to)};
}

} // namespace

std::optional<double> ToneDeviation(const double *windowed, double f0) {
    double hz[Filters];
    FillFrequencies(f0, hz);
    double power[Filters];
    GoertzelPowers(windowed, CheckedSamples, hz, Filters, power);
    return DeviationOfPowers(power);
}

bool FrequencyCheckRejects(std::span<const std::int16_t> samples, char key) {
    const auto [lowIndex, highIndex] = KeyToneIndices(key);
    std::array<double, CheckedSamples> x;
    for (int n = 0; n < CheckedSamples; ++n) {
        x[n] = samples[n] / FullScale;
    }
    const auto [from, to] =
        SoundingStretch(x, ToneFrequencies[lowIndex], ToneFrequencies[highIndex]);
    const int length = to - from;
    // The window over the whole span, which most keys fill, is worked out once.
    static const TSpanValues spanHann = [] {
        TSpanValues w;
        for (int n = 0; n < CheckedSamples; ++n) {
            w[n] = PeriodicHann(n, CheckedSamples);
        }
        return w;
    }();
    std::array<double, CheckedSamples> windowed;
    for (int n = 0; n < length; ++n) {
        windowed[n] =
            x[from + n] * (length == CheckedSamples ? spanHann[n] : PeriodicHann(n, length));
    }
    double hz[2 * Filters];
    FillFrequencies(ToneFrequencies[lowIndex], hz);
    FillFrequencies(ToneFrequencies[highIndex], hz + Filters);
    double power[2 * Filters];
    GoertzelPowers(windowed.data(), length, hz, 2 * Filters, power);
    return Refused(DeviationOfPowers(power)) || Refused(DeviationOfPowers(power + Filters));
}
