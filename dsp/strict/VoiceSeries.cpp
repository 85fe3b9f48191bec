// The pitch tried is fitted to both tones at once, (low + high) / (m + n), so
// that a formant's slope, which pulls one measured peak off its harmonic, does
// not lose it. Each harmonic is looked for a percent either side of where it
// lies and against the spectrum halfway to the next; where it peaks, within 2 %,
// gives the series' own pitch, by least squares over those that sound. A voice's
// harmonics are exact multiples of it, so a vowel's two on the key's tones lie
// on it; a key over a voice lies near its series by chance only.
#include "dsp/strict/VoiceSeries.h"

#include "dsp/Block.h"
#include "dsp/measure/Constants.h"
#include "dsp/measure/FilterPeak.h"
#include "dsp/measure/Goertzel.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace {

constexpr double LowestPitch = 70.0;
constexpr double HighestPitch = 400.0;
constexpr double ResolvedBins = 3.0; // the stretch tells harmonics this far apart
constexpr double PitchFit = 0.01;    // both tones within 1 % of harmonics of the pitch tried
constexpr double SeriesFit = 0.005;  // and within 0.5 % of the series' own
constexpr double SoundingRatio = 0.0316227766016838; // 10^-1.5: 15 dB below the weaker tone
constexpr double LoudestRatio = 0.501187233627272;   // 10^-0.3: 3 dB below the weaker tone
constexpr double AboveFloorRatio = 8.0;              // 9 dB above the spectrum halfway
constexpr int FewestSounding = 4;
constexpr int MostHarmonics = 30;   // up to 2000 Hz at 70 Hz
constexpr int Looked = 3;           // -1, 0 and +1 %: where a harmonic is looked for
constexpr int Refined = Looked + 2; // and -2, +2 %, where those that sound peak
constexpr double ProbeStep = 0.01;
constexpr int ProbesPerSpot = Looked + 2; // and halfway to the harmonics either side

} // namespace

bool VoiceSeriesSounds(const double *windowed, int length, TTonePeak low, TTonePeak high) {
    const double finest = std::max(LowestPitch, ResolvedBins * BlockRate / length);
    const double weaker = std::min(low.Power, high.Power);
    int numbers[MostHarmonics], sounds[MostHarmonics];
    double hz[MostHarmonics * ProbesPerSpot], power[MostHarmonics * ProbesPerSpot];
    double outerHz[2 * MostHarmonics], outerPower[2 * MostHarmonics];
    for (int n = 2; high.Hz / n >= (1.0 - PitchFit) * finest; ++n) {
        const int m = static_cast<int>(std::lround(low.Hz * n / high.Hz));
        if (m < 1 || m >= n) {
            continue;
        }
        const double pitch = (low.Hz + high.Hz) / (m + n);
        if (pitch < finest || pitch > HighestPitch ||
            std::fabs(m * pitch - low.Hz) > PitchFit * low.Hz ||
            std::fabs(n * pitch - high.Hz) > PitchFit * high.Hz) {
            continue;
        }
        int spots = 0;
        for (int k = 1; k <= n + 1 && k * pitch <= BandHighestHz; ++k) {
            if (k == m || k == n || k * pitch < BandLowestHz) {
                continue;
            }
            double *at = hz + spots * ProbesPerSpot;
            for (int j = 0; j < Looked; ++j) {
                at[j] = k * pitch * (1.0 + ProbeStep * (j - Looked / 2));
            }
            at[Looked] = (k - 0.5) * pitch;
            at[Looked + 1] = (k + 0.5) * pitch;
            numbers[spots++] = k;
        }
        if (spots < FewestSounding) {
            continue;
        }
        GoertzelPowers(windowed, length, hz, spots * ProbesPerSpot, power);
        int sounding = 0;
        double loudest = 0;
        for (int s = 0; s < spots; ++s) {
            const double *at = power + s * ProbesPerSpot;
            const double harmonic = *std::max_element(at, at + Looked);
            loudest = std::max(loudest, harmonic);
            if (harmonic >= SoundingRatio * weaker &&
                harmonic >= AboveFloorRatio * 0.5 * (at[Looked] + at[Looked + 1])) {
                sounds[sounding++] = s;
            }
        }
        if (sounding < FewestSounding || 3 * sounding < 2 * spots ||
            loudest < LoudestRatio * weaker) {
            continue;
        }
        // Where those that sound peak, a step further either side.
        for (int i = 0; i < sounding; ++i) {
            const double at = numbers[sounds[i]] * pitch;
            outerHz[2 * i] = at * (1.0 - ProbeStep * (Refined / 2));
            outerHz[2 * i + 1] = at * (1.0 + ProbeStep * (Refined / 2));
        }
        GoertzelPowers(windowed, length, outerHz, 2 * sounding, outerPower);
        double sumHzK = 0, sumKK = 0;
        for (int i = 0; i < sounding; ++i) {
            const double *at = power + sounds[i] * ProbesPerSpot;
            const double row[Refined] = {outerPower[2 * i], at[0], at[1], at[2],
                                         outerPower[2 * i + 1]};
            const TFilterPeak peak = StrongestFilter(row, TPeakScale::LogPower);
            const double k = numbers[sounds[i]];
            sumHzK += k * k * pitch * (1.0 + ProbeStep * (peak.Index - Refined / 2 + peak.Offset));
            sumKK += k * k;
        }
        const double series = sumHzK / sumKK;
        if (std::fabs(low.Hz / (m * series) - 1.0) <= SeriesFit &&
            std::fabs(high.Hz / (n * series) - 1.0) <= SeriesFit) {
            return true;
        }
    }
    return false;
}
