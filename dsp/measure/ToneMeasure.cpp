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

// The working memory of one thread's measurements, kept from one to the next: once it has
// grown to the longest stretch measured, measuring allocates nothing.
struct TScratch {
    std::vector<double> Scan, Whole;       // the stretch's middle and all of it, windowed
    std::vector<double> ScanHz, ScanPower; // the coarse scan's frequencies and powers
};

// out := count samples of x Hann-windowed; returns the window's sum.
double Hann(const std::int16_t *x, std::size_t count, std::vector<double> &out) {
    out.resize(count);
    return CentredHannWindowed(x, count, out.data());
}

// A golden-section search: the interval lo..hi and its two inner points with their magnitudes.
struct TSection {
    double Lo, Hi, A, B, Ma, Mb;
};

// Narrows the section towards b (or a); returns the new inner point, whose magnitude is yet to
// be found. The points go where they go whatever the magnitudes.
double Narrow(TSection &s, bool towardsB) {
    if (towardsB) {
        s.Lo = s.A;
        s.A = s.B;
        s.Ma = s.Mb;
        s.B = s.Lo + Golden * (s.Hi - s.Lo);
        return s.B;
    }
    s.Hi = s.B;
    s.B = s.A;
    s.Mb = s.Ma;
    s.A = s.Hi - Golden * (s.Hi - s.Lo);
    return s.A;
}

// Steps of the search worked out together: the points of every way the next Ahead comparisons
// can go, 2^Ahead - 1 of them, go through the samples side by side in one pass.
constexpr int Ahead = 4;
constexpr int Ways = (1 << Ahead) - 1;

// The frequency in lo..hi where |X| peaks, for a range with a single peak.
double PeakBetween(const std::vector<double> &x, double lo, double hi) {
    const int length = static_cast<int>(x.size());
    TSection s{lo, hi, hi - Golden * (hi - lo), lo + Golden * (hi - lo), 0.0, 0.0};
    {
        const double hz[] = {s.A, s.B};
        double power[2];
        GoertzelPowers(x.data(), length, hz, 2, power);
        s.Ma = MagnitudeOf(power[0]);
        s.Mb = MagnitudeOf(power[1]);
    }
    while (s.Hi - s.Lo > Resolution) {
        // The points in heap order: after the way to point n, 2n + 1 when the search goes
        // towards b, 2n + 2 when it goes towards a.
        TSection way[Ways];
        double hz[Ways], power[Ways];
        way[0] = s;
        hz[0] = Narrow(way[0], s.Ma < s.Mb);
        for (int n = 0; 2 * n + 2 < Ways; ++n) {
            for (const bool towardsB : {true, false}) {
                TSection &next = way[2 * n + (towardsB ? 1 : 2)];
                next = way[n];
                hz[2 * n + (towardsB ? 1 : 2)] = Narrow(next, towardsB);
            }
        }
        GoertzelPowers(x.data(), length, hz, Ways, power);
        // The way the comparisons take, one step at a time as if each point were found alone.
        for (int n = 0, step = 0; step < Ahead && s.Hi - s.Lo > Resolution; ++step) {
            const bool towardsB = s.Ma < s.Mb;
            if (step > 0) {
                n = 2 * n + (towardsB ? 1 : 2);
            }
            Narrow(s, towardsB);
            (towardsB ? s.Mb : s.Ma) = MagnitudeOf(power[n]);
        }
    }
    return 0.5 * (s.Lo + s.Hi);
}

} // namespace

std::optional<TToneMeasurement> MeasureTone(const std::int16_t *x, std::size_t count,
                                            double nominalHz) {
    if (count < MeasuredAtLeast) {
        return std::nullopt;
    }
    const double lowest = nominalHz * (1.0 - SearchedDeviation);
    const double highest = nominalHz * (1.0 + SearchedDeviation);
    thread_local TScratch scratch;
    const std::size_t scanCount = std::min(count, ScanSamples);
    std::vector<double> &scan = scratch.Scan;
    double windowSum = Hann(x + (count - scanCount) / 2, scanCount, scan);
    const double scanStep = BlockRate / static_cast<double>(scanCount) / 4.0;
    double best = nominalHz, bestMagnitude = -1.0;
    std::vector<double> &scanHz = scratch.ScanHz, &scanPower = scratch.ScanPower;
    scanHz.clear();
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
    const std::vector<double> *measured = &scan;
    if (count > scanCount) {
        // The middle's peak lies well inside the whole stretch's main lobe (two of its bins
        // either side), where the magnitude has a single peak.
        std::vector<double> &whole = scratch.Whole;
        windowSum = Hann(x, count, whole);
        const double bin = BlockRate / static_cast<double>(count);
        hz = PeakBetween(whole, std::max(lowest, hz - bin), std::min(highest, hz + bin));
        measured = &whole;
    }
    // A tone's peak is the top of a main lobe: two bins either side the window's response has its
    // first zeros. A peak that only rises towards an edge of the band, or a side lobe of a tone
    // outside the band (larger two bins towards it), is no tone of this key.
    const double twoBins = 2.0 * BlockRate / static_cast<double>(measured->size());
    const double lobeHz[] = {hz, hz - twoBins, hz + twoBins};
    double lobePower[3];
    GoertzelPowers(measured->data(), static_cast<int>(measured->size()), lobeHz, 3, lobePower);
    const double magnitude = MagnitudeOf(lobePower[0]);
    if (!(magnitude > 0.0) || MagnitudeOf(lobePower[1]) > 0.5 * magnitude ||
        MagnitudeOf(lobePower[2]) > 0.5 * magnitude) {
        return std::nullopt;
    }
    const double amplitude = 2.0 * magnitude / windowSum;
    if (amplitude < SmallestAmplitude) {
        return std::nullopt;
    }
    return TToneMeasurement{hz, amplitude};
}

double AmplitudeDbfs(double amplitude) { return 20.0 * std::log10(amplitude / 32768.0); }
