// A coarse scan of the windowed spectrum's magnitude in quarter bins of a short
// stretch (its frequencies side by side in the batched Goertzel), then a
// golden-section search of the peak on the whole stretch within its main lobe;
// the amplitude is the peak's magnitude over the window's sum. MeasureTone takes
// the scan's largest value wherever it lies; NearestTone, the top of a main lobe
// nearest the nominal frequency.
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
constexpr int MeasuredTogether = 2; // tones measured together
constexpr double LobeShare = 0.5;   // half a bin from a main lobe's top a tone keeps 0.85 of it
// A top under this share of the band's strongest (12 dB below it) is no tone of the key: a ripple
// beside a stronger component.
constexpr double ComparableShare = 0.25;

// The magnitude of a Goertzel power, which rounding may leave a little under zero.
double MagnitudeOf(double power) { return std::sqrt(std::max(0.0, power)); }

// A candidate for the key's tone: a top of a main lobe in the band.
struct TPeak {
    int Tone; // which of the tones measured together
    double Hz;
    double Magnitude;
};

// A golden-section search: the interval lo..hi and its two inner points with their magnitudes.
struct TSection {
    double Lo, Hi, A, B, Ma, Mb;
};

// The working memory of one thread's measurements, kept from one to the next: once it has
// grown to the longest stretch measured, measuring allocates nothing.
struct TScratch {
    std::vector<double> Scan, Whole;       // the stretch's middle and all of it, windowed
    std::vector<double> ScanHz, ScanPower; // the coarse scan's frequencies and powers
    std::vector<TPeak> Peaks;              // the candidates for the tones
    std::vector<TSection> Sections;        // their searches
    std::vector<double> Refined;           // where their searches found them
    std::vector<double> Magnitude;         // there and half a bin either side
};

// out := count samples of x Hann-windowed; returns the window's sum.
double Hann(const std::int16_t *x, std::size_t count, std::vector<double> &out) {
    out.resize(count);
    return CentredHannWindowed(x, count, out.data());
}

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

// Searches on the same samples go side by side: each pass works out the next steps of the
// searches still going, for each the points of every way its comparisons can go, 2^ahead - 1 of
// them for ahead steps, as many as one batched pass takes at the cost of one. A search's first
// pass also finds its two inner points, and its first comparison can go either way: 2^(ahead + 1)
// points. The searches with the fewest steps taken get a step ahead first, one more each in turn
// while the lanes hold it (four steps for one search, three each for two, two each for five, one
// each for sixteen).
constexpr int PassLanes = 16; // frequencies one batched pass takes at the cost of one
constexpr int MostAhead = 4;
constexpr int MostWays = (1 << MostAhead) - 1;

// The lanes a search takes for ahead steps, -1 to 4 (-1: none this pass), in a pass that also
// finds its inner points (started false) or not.
int SearchLanes(int ahead, bool started) {
    if (ahead < 0) {
        return 0;
    }
    return started ? (1 << ahead) - 1 : 1 << (ahead + 1);
}

// The frequencies in each of count sections' ranges where |X| peaks, for ranges with a single
// peak.
void PeaksBetween(const std::vector<double> &x, TSection *sections, int count, double *peaks) {
    const int length = static_cast<int>(x.size());
    thread_local std::vector<int> taken, order; // steps taken; the searches still going
    thread_local std::vector<char> started;     // inner points' magnitudes found
    taken.assign(static_cast<std::size_t>(count), 0);
    started.assign(static_cast<std::size_t>(count), 0);
    const auto going = [&](int i) { return sections[i].Hi - sections[i].Lo > Resolution; };
    for (;;) {
        order.clear();
        for (int i = 0; i < count; ++i) {
            if (going(i)) {
                order.push_back(i);
            }
        }
        if (order.empty()) {
            break;
        }
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b) { return taken[a] < taken[b]; });
        const int searching = std::min(static_cast<int>(order.size()), PassLanes);
        int ahead[PassLanes], lanes = 0;
        for (int k = 0; k < searching; ++k) {
            ahead[k] = started[order[k]] ? 0 : -1;
        }
        for (int level = 0; level <= MostAhead; ++level) {
            for (int k = 0; k < searching; ++k) {
                const bool s = started[order[k]] != 0;
                const int more = SearchLanes(level, s) - SearchLanes(level - 1, s);
                if (ahead[k] == level - 1 && lanes + more <= PassLanes) {
                    ahead[k] = level;
                    lanes += more;
                }
            }
        }
        // Each search's points in heap order: after the way to point n, 2n + 1 when the search
        // goes towards b, 2n + 2 when it goes towards a. A search yet to start has its inner
        // points first, then the ways from the section as it is (point 0, not a lane).
        double hz[PassLanes] = {}, power[PassLanes];
        int first[PassLanes] = {};
        lanes = 0;
        for (int k = 0; k < searching; ++k) {
            const bool isStarted = started[order[k]] != 0;
            if (SearchLanes(ahead[k], isStarted) == 0) {
                continue; // no lane left for it this pass
            }
            const TSection &s = sections[order[k]];
            first[k] = lanes;
            TSection way[MostWays];
            way[0] = s;
            int ways = (1 << ahead[k]) - 1, at = lanes;
            if (isStarted) {
                hz[at] = Narrow(way[0], s.Ma < s.Mb);
            } else {
                hz[at] = s.A;
                hz[at + 1] = s.B;
                ways = (1 << (ahead[k] + 1)) - 1;
                ++at;
            }
            for (int n = 0; 2 * n + 2 < ways; ++n) {
                for (const bool towardsB : {true, false}) {
                    const int next = 2 * n + (towardsB ? 1 : 2);
                    way[next] = way[n];
                    hz[at + next] = Narrow(way[next], towardsB);
                }
            }
            lanes += SearchLanes(ahead[k], isStarted);
        }
        GoertzelPowers(x.data(), length, hz, lanes, power);
        // The way the comparisons take, one step at a time as if each point were found alone.
        for (int k = 0; k < searching; ++k) {
            const int i = order[k];
            if (SearchLanes(ahead[k], started[i] != 0) == 0) {
                continue;
            }
            TSection &s = sections[i];
            const bool fromSection = !started[i]; // point 0 is the section itself
            int at = first[k], n = 0;
            if (fromSection) {
                s.Ma = MagnitudeOf(power[at]);
                s.Mb = MagnitudeOf(power[at + 1]);
                started[i] = 1;
                ++at;
            }
            for (int step = 0; step < ahead[k] && going(i); ++step) {
                const bool towardsB = s.Ma < s.Mb;
                if (step > 0 || fromSection) {
                    n = 2 * n + (towardsB ? 1 : 2);
                }
                Narrow(s, towardsB);
                (towardsB ? s.Mb : s.Ma) = MagnitudeOf(power[at + n]);
                ++taken[i];
            }
        }
    }
    for (int i = 0; i < count; ++i) {
        peaks[i] = 0.5 * (sections[i].Lo + sections[i].Hi);
    }
}

// A section for the search of lo..hi.
TSection Section(double lo, double hi) {
    return {lo, hi, hi - Golden * (hi - lo), lo + Golden * (hi - lo), 0.0, 0.0};
}

// The bands searched for the tones near each of tones nominal frequencies, and the coarse scan's
// stretch.
struct TBands {
    double Lowest[MeasuredTogether], Highest[MeasuredTogether];
    double ScanSum;  // the scan's window's sum
    double ScanStep; // the scan's step, a quarter bin
};

// out cleared; the bands, with the middle of the stretch windowed into scan, or nothing when
// count is too short to measure.
std::optional<TBands> Bands(const std::int16_t *x, std::size_t count, const double *nominalHz,
                            int tones, std::optional<TToneMeasurement> *out,
                            std::vector<double> &scan) {
    for (int t = 0; t < tones; ++t) {
        out[t].reset();
    }
    if (count < MeasuredAtLeast) {
        return std::nullopt;
    }
    TBands bands;
    for (int t = 0; t < tones; ++t) {
        bands.Lowest[t] = nominalHz[t] * (1.0 - SearchedDeviation);
        bands.Highest[t] = nominalHz[t] * (1.0 + SearchedDeviation);
    }
    const std::size_t scanCount = std::min(count, ScanSamples);
    bands.ScanSum = Hann(x + (count - scanCount) / 2, scanCount, scan);
    bands.ScanStep = BlockRate / static_cast<double>(scanCount) / 4.0;
    return bands;
}

// Every band's coarse scan in one batched pass, from stepsBelow steps under its lowest frequency
// to stepsAbove steps over its highest: tone t's frequencies and powers are those from
// scanFrom[t] to scanFrom[t + 1] in scratch.ScanHz and scratch.ScanPower.
void CoarseScan(TScratch &scratch, const TBands &bands, int tones, double stepsBelow,
                double stepsAbove, std::size_t *scanFrom) {
    std::vector<double> &scanHz = scratch.ScanHz, &scanPower = scratch.ScanPower;
    scanHz.clear();
    scanFrom[0] = 0;
    for (int t = 0; t < tones; ++t) {
        for (double hz = bands.Lowest[t] - stepsBelow * bands.ScanStep;
             hz <= bands.Highest[t] + stepsAbove * bands.ScanStep; hz += bands.ScanStep) {
            scanHz.push_back(hz);
        }
        scanFrom[t + 1] = scanHz.size();
    }
    scanPower.resize(scanHz.size());
    GoertzelPowers(scratch.Scan.data(), static_cast<int>(scratch.Scan.size()), scanHz.data(),
                   static_cast<int>(scanHz.size()), scanPower.data());
}

// The tones near each of count nominal frequencies, measured together over the same samples.
void Measure(const std::int16_t *x, std::size_t count, const double *nominalHz, int tones,
             std::optional<TToneMeasurement> *out) {
    thread_local TScratch scratch;
    std::vector<double> &scan = scratch.Scan;
    const auto bands = Bands(x, count, nominalHz, tones, out, scan);
    if (!bands) {
        return;
    }
    const double *lowest = bands->Lowest, *highest = bands->Highest;
    const std::size_t scanCount = scan.size();
    double windowSum = bands->ScanSum;
    const double scanStep = bands->ScanStep;
    std::size_t scanFrom[MeasuredTogether + 1] = {};
    CoarseScan(scratch, *bands, tones, 0.0, 0.0, scanFrom);
    const std::vector<double> &scanHz = scratch.ScanHz, &scanPower = scratch.ScanPower;
    // Every search stays inside the band, so that a stretch too short to resolve the tone, or
    // one without it, cannot report a frequency further off than the band.
    TSection sections[MeasuredTogether];
    for (int t = 0; t < tones; ++t) {
        double best = nominalHz[t], bestMagnitude = -1.0;
        for (std::size_t k = scanFrom[t]; k < scanFrom[t + 1]; ++k) {
            const double m = MagnitudeOf(scanPower[k]);
            if (m > bestMagnitude) {
                bestMagnitude = m;
                best = scanHz[k];
            }
        }
        sections[t] =
            Section(std::max(lowest[t], best - scanStep), std::min(highest[t], best + scanStep));
    }
    double hz[MeasuredTogether];
    PeaksBetween(scan, sections, tones, hz);
    const std::vector<double> *measured = &scan;
    if (count > scanCount) {
        // The middle's peak lies well inside the whole stretch's main lobe (two of its bins
        // either side), where the magnitude has a single peak.
        std::vector<double> &whole = scratch.Whole;
        windowSum = Hann(x, count, whole);
        const double bin = BlockRate / static_cast<double>(count);
        for (int t = 0; t < tones; ++t) {
            sections[t] =
                Section(std::max(lowest[t], hz[t] - bin), std::min(highest[t], hz[t] + bin));
        }
        PeaksBetween(whole, sections, tones, hz);
        measured = &whole;
    }
    // A tone's peak is the top of a main lobe: two bins either side the window's response has its
    // first zeros. A peak that only rises towards an edge of the band, or a side lobe of a tone
    // outside the band (larger two bins towards it), is no tone of this key.
    const double twoBins = 2.0 * BlockRate / static_cast<double>(measured->size());
    double lobeHz[3 * MeasuredTogether], lobePower[3 * MeasuredTogether];
    for (int t = 0; t < tones; ++t) {
        lobeHz[3 * t] = hz[t];
        lobeHz[3 * t + 1] = hz[t] - twoBins;
        lobeHz[3 * t + 2] = hz[t] + twoBins;
    }
    GoertzelPowers(measured->data(), static_cast<int>(measured->size()), lobeHz, 3 * tones,
                   lobePower);
    for (int t = 0; t < tones; ++t) {
        const double magnitude = MagnitudeOf(lobePower[3 * t]);
        if (!(magnitude > 0.0) || MagnitudeOf(lobePower[3 * t + 1]) > 0.5 * magnitude ||
            MagnitudeOf(lobePower[3 * t + 2]) > 0.5 * magnitude) {
            continue;
        }
        const double amplitude = 2.0 * magnitude / windowSum;
        if (amplitude >= SmallestAmplitude) {
            out[t] = TToneMeasurement{hz[t], amplitude};
        }
    }
}

// The magnitudes at each of count frequencies hz and half a bin either side, three to a
// frequency, in as few batched passes as they fill.
void LobeMagnitudes(const std::vector<double> &x, const double *hz, int count, double halfBin,
                    double *magnitude) {
    thread_local std::vector<double> at, power;
    at.resize(3 * static_cast<std::size_t>(count));
    power.resize(at.size());
    for (int i = 0; i < count; ++i) {
        at[3 * i] = hz[i];
        at[3 * i + 1] = hz[i] - halfBin;
        at[3 * i + 2] = hz[i] + halfBin;
    }
    GoertzelPowers(x.data(), static_cast<int>(x.size()), at.data(), 3 * count, power.data());
    for (int i = 0; i < 3 * count; ++i) {
        magnitude[i] = MagnitudeOf(power[i]);
    }
}

// True when the magnitude at a frequency (of its three from LobeMagnitudes) is the top of a main
// lobe: half a bin either side a tone's response is still 0.85 of its top, while a side lobe (one
// bin wide between its zeros) has fallen to nothing there.
bool MainLobeTop(const double *magnitude) {
    return magnitude[0] > 0.0 && magnitude[1] >= LobeShare * magnitude[0] &&
           magnitude[2] >= LobeShare * magnitude[0];
}

// The tops of main lobe nearest each of count nominal frequencies, measured together over the
// same samples: one scan of both bands, their candidates refined side by side, then on the whole
// stretch the nearest comparable candidate of each tone still unmeasured, side by side.
void Nearest(const std::int16_t *x, std::size_t count, const double *nominalHz, int tones,
             std::optional<TToneMeasurement> *out) {
    thread_local TScratch scratch;
    std::vector<double> &scan = scratch.Scan;
    const auto bands = Bands(x, count, nominalHz, tones, out, scan);
    if (!bands) {
        return;
    }
    const double *lowest = bands->Lowest, *highest = bands->Highest;
    const std::size_t scanCount = scan.size();
    const double scanSum = bands->ScanSum, scanStep = bands->ScanStep;
    // One step past either end of each band, so that a peak at an end is seen to fall on both
    // sides.
    std::size_t scanFrom[MeasuredTogether + 1] = {};
    CoarseScan(scratch, *bands, tones, 1.0, 1.5, scanFrom);
    const std::vector<double> &scanHz = scratch.ScanHz, &scanPower = scratch.ScanPower;
    // Every top of a main lobe in each band, refined on the middle: the candidates for the tone.
    // Every search stays inside its band, so that a stretch too short to resolve the tone cannot
    // report a frequency further off than the band.
    std::vector<TPeak> &peaks = scratch.Peaks;
    peaks.clear();
    for (int t = 0; t < tones; ++t) {
        for (std::size_t k = scanFrom[t] + 1; k + 1 < scanFrom[t + 1]; ++k) {
            if (scanHz[k] >= lowest[t] && scanHz[k] <= highest[t] &&
                scanPower[k] >= scanPower[k - 1] && scanPower[k] > scanPower[k + 1]) {
                peaks.push_back({t, scanHz[k], 0.0});
            }
        }
    }
    const double scanHalfBin = 0.5 * BlockRate / static_cast<double>(scan.size());
    const int candidates = static_cast<int>(peaks.size());
    std::vector<TSection> &searches = scratch.Sections;
    std::vector<double> &refined = scratch.Refined, &lobes = scratch.Magnitude;
    searches.resize(peaks.size());
    refined.resize(peaks.size());
    lobes.resize(3 * peaks.size());
    for (int i = 0; i < candidates; ++i) {
        const TPeak &p = peaks[i];
        searches[i] = Section(std::max(lowest[p.Tone], p.Hz - scanStep),
                              std::min(highest[p.Tone], p.Hz + scanStep));
    }
    PeaksBetween(scan, searches.data(), candidates, refined.data());
    LobeMagnitudes(scan, refined.data(), candidates, scanHalfBin, lobes.data());
    std::size_t kept = 0;
    for (int i = 0; i < candidates; ++i) {
        if (MainLobeTop(lobes.data() + 3 * i)) {
            peaks[kept++] = {peaks[i].Tone, refined[i], lobes[3 * i]};
        }
    }
    peaks.resize(kept);
    // Each tone's candidates, nearest its nominal frequency first: the key's tone is where it
    // is, not the stronger harmonic of a voice beside it, nor a weak ripple of a stronger
    // component.
    std::size_t from[MeasuredTogether + 1] = {};
    double strongest[MeasuredTogether] = {};
    for (int t = 0; t < tones; ++t) {
        from[t + 1] = from[t];
        while (from[t + 1] < peaks.size() && peaks[from[t + 1]].Tone == t) {
            strongest[t] = std::max(strongest[t], peaks[from[t + 1]++].Magnitude);
        }
        std::stable_sort(peaks.begin() + static_cast<std::ptrdiff_t>(from[t]),
                         peaks.begin() + static_cast<std::ptrdiff_t>(from[t + 1]),
                         [&](const TPeak &a, const TPeak &b) {
                             return std::fabs(a.Hz - nominalHz[t]) < std::fabs(b.Hz - nominalHz[t]);
                         });
    }
    // The next comparable candidate of tone t, from its cursor on; false when none is left.
    std::size_t next[MeasuredTogether];
    std::copy_n(from, tones, next);
    const auto nextCandidate = [&](int t) {
        while (next[t] < from[t + 1] && peaks[next[t]].Magnitude < ComparableShare * strongest[t]) {
            ++next[t];
        }
        return next[t] < from[t + 1];
    };
    if (count <= scanCount) {
        for (int t = 0; t < tones; ++t) {
            for (; nextCandidate(t); ++next[t]) {
                const double amplitude = 2.0 * peaks[next[t]].Magnitude / scanSum;
                if (amplitude >= SmallestAmplitude) {
                    out[t] = TToneMeasurement{peaks[next[t]].Hz, amplitude};
                    break;
                }
            }
        }
        return;
    }
    // The middle's peak lies well inside the whole stretch's main lobe (two of its bins either
    // side), where the magnitude has a single peak.
    std::vector<double> &whole = scratch.Whole;
    double wholeSum = 0.0;
    bool windowed = false;
    const double bin = BlockRate / static_cast<double>(count);
    for (;;) {
        int tone[MeasuredTogether], n = 0;
        TSection sections[MeasuredTogether];
        for (int t = 0; t < tones; ++t) {
            if (!out[t] && nextCandidate(t)) {
                const double hz = peaks[next[t]].Hz;
                sections[n] =
                    Section(std::max(lowest[t], hz - bin), std::min(highest[t], hz + bin));
                tone[n++] = t;
                ++next[t];
            }
        }
        if (n == 0) {
            return;
        }
        if (!windowed) {
            wholeSum = Hann(x, count, whole);
            windowed = true;
        }
        double hz[MeasuredTogether], magnitude[3 * MeasuredTogether];
        PeaksBetween(whole, sections, n, hz);
        LobeMagnitudes(whole, hz, n, 0.5 * bin, magnitude);
        for (int i = 0; i < n; ++i) {
            const double amplitude = 2.0 * magnitude[3 * i] / wholeSum;
            if (MainLobeTop(magnitude + 3 * i) && amplitude >= SmallestAmplitude) {
                out[tone[i]] = TToneMeasurement{hz[i], amplitude};
            }
        }
    }
}

// A measurement of tones tones near their nominal frequencies over the same samples.
using TMeasuring = void (*)(const std::int16_t *x, std::size_t count, const double *nominalHz,
                            int tones, std::optional<TToneMeasurement> *out);

std::optional<TToneMeasurement> OneTone(TMeasuring measuring, const std::int16_t *x,
                                        std::size_t count, double nominalHz) {
    std::optional<TToneMeasurement> tone;
    measuring(x, count, &nominalHz, 1, &tone);
    return tone;
}

std::array<std::optional<TToneMeasurement>, 2> TwoTones(TMeasuring measuring, const std::int16_t *x,
                                                        std::size_t count, double lowHz,
                                                        double highHz) {
    const double nominal[] = {lowHz, highHz};
    std::array<std::optional<TToneMeasurement>, 2> tones;
    measuring(x, count, nominal, 2, tones.data());
    return tones;
}

} // namespace

std::optional<TToneMeasurement> MeasureTone(const std::int16_t *x, std::size_t count,
                                            double nominalHz) {
    return OneTone(Measure, x, count, nominalHz);
}

std::array<std::optional<TToneMeasurement>, 2>
MeasureTones(const std::int16_t *x, std::size_t count, double lowHz, double highHz) {
    return TwoTones(Measure, x, count, lowHz, highHz);
}

std::optional<TToneMeasurement> NearestTone(const std::int16_t *x, std::size_t count,
                                            double nominalHz) {
    return OneTone(Nearest, x, count, nominalHz);
}

std::array<std::optional<TToneMeasurement>, 2>
NearestTones(const std::int16_t *x, std::size_t count, double lowHz, double highHz) {
    return TwoTones(Nearest, x, count, lowHz, highHz);
}

double AmplitudeDbfs(double amplitude) { return 20.0 * std::log10(amplitude / 32768.0); }
