// A coarse scan of the windowed spectrum's magnitude in quarter bins of a short
// stretch (its frequencies side by side in the batched Goertzel), then a
// golden-section search of the peak on the whole stretch within its main lobe;
// the amplitude is the peak's magnitude over the window's sum.
#include "dsp/measure/ToneMeasure.h"

#include "dsp/Block.h"
#include "dsp/measure/Goertzel.h"
#include "dsp/measure/HannWindow.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr std::size_t ScanSamples = 4096; // the coarse scan looks at the middle of the stretch
constexpr double Golden = 0.6180339887498949;
constexpr double Resolution = 1e-3; // Hz: where the search stops
// Half a step of 16-bit samples: a peak weaker than that is rounding, or the far side lobes of a
// tone elsewhere, where the main-lobe test below no longer tells lobes apart.
constexpr double SmallestAmplitude = 0.5;

// The magnitude of a Goertzel power, which rounding may leave a little under zero.
double MagnitudeOf(double power) { return std::sqrt(std::max(0.0, power)); }

// |sum of x[n] e^(-i 2 pi hz n / rate)|.
double Magnitude(const std::vector<double> &x, double hz) {
    return MagnitudeOf(GoertzelPower(x, hz));
}

std::vector<double> Hann(const std::int16_t *x, std::size_t count, double &windowSum) {
    std::vector<double> out(count);
    windowSum = CentredHannWindowed(x, count, out.data());
    return out;
}

// The frequency in lo..hi where |X| peaks, for a range with a single peak.
double PeakBetween(const std::vector<double> &x, double lo, double hi) {
    double a = hi - Golden * (hi - lo), b = lo + Golden * (hi - lo);
    double ma = Magnitude(x, a), mb = Magnitude(x, b);
    while (hi - lo > Resolution) {
        if (ma < mb) {
            lo = a;
            a = b;
            ma = mb;
            b = lo + Golden * (hi - lo);
            mb = Magnitude(x, b);
        } else {
            hi = b;
            b = a;
            mb = ma;
            a = hi - Golden * (hi - lo);
            ma = Magnitude(x, a);
        }
    }
    return 0.5 * (lo + hi);
}

} // namespace

std::optional<TToneMeasurement> MeasureTone(const std::int16_t *x, std::size_t count,
                                            double nominalHz) {
    if (count < MeasuredAtLeast) {
        return std::nullopt;
    }
    const double lowest = nominalHz * (1.0 - SearchedDeviation);
    const double highest = nominalHz * (1.0 + SearchedDeviation);
    const std::size_t scanCount = std::min(count, ScanSamples);
    double windowSum = 0.0;
    const std::vector<double> scan = Hann(x + (count - scanCount) / 2, scanCount, windowSum);
    const double scanStep = BlockRate / static_cast<double>(scanCount) / 4.0;
    double best = nominalHz, bestMagnitude = -1.0;
    std::vector<double> scanHz, scanPower;
    for (double hz = lowest; hz <= highest; hz += scanStep) {
        scanHz.push_back(hz);
    }
    scanPower.resize(scanHz.size());
    GoertzelPowers(scan.data(), static_cast<int>(scan.size()), scanHz.data(),
                   static_cast<int>(scanHz.size()), scanPower.data());
    for (std::size_t k = 0; k < scanHz.size(); ++k) {
        const double m = MagnitudeOf(scanPower[k]);
        if (m > bestMagnitude) {
            bestMagnitude = m;
            best = scanHz[k];
        }
    }
    // Every search stays inside the band, so that a stretch too short to resolve the tone, or
    // one without it, cannot report a frequency further off than the band.
    double hz =
        PeakBetween(scan, std::max(lowest, best - scanStep), std::min(highest, best + scanStep));
    std::vector<double> whole;
    const std::vector<double> *measured = &scan;
    if (count > scanCount) {
        // The middle's peak lies well inside the whole stretch's main lobe (two of its bins
        // either side), where the magnitude has a single peak.
        whole = Hann(x, count, windowSum);
        const double bin = BlockRate / static_cast<double>(count);
        hz = PeakBetween(whole, std::max(lowest, hz - bin), std::min(highest, hz + bin));
        measured = &whole;
    }
    // A tone's peak is the top of a main lobe: two bins either side the window's response has its
    // first zeros. A peak that only rises towards an edge of the band, or a side lobe of a tone
    // outside the band (larger two bins towards it), is no tone of this key.
    const double magnitude = Magnitude(*measured, hz);
    const double twoBins = 2.0 * BlockRate / static_cast<double>(measured->size());
    if (!(magnitude > 0.0) || Magnitude(*measured, hz - twoBins) > 0.5 * magnitude ||
        Magnitude(*measured, hz + twoBins) > 0.5 * magnitude) {
        return std::nullopt;
    }
    const double amplitude = 2.0 * magnitude / windowSum;
    if (amplitude < SmallestAmplitude) {
        return std::nullopt;
    }
    return TToneMeasurement{hz, amplitude};
}

double AmplitudeDbfs(double amplitude) { return 20.0 * std::log10(amplitude / 32768.0); }
