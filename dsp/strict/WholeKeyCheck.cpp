// The tones are measured over the key's samples less 2 ms at either end, as
// --measure does, so that a key written is one whose --measure line shows both
// tones where strict mode takes them: the strongest component near each tone
// must not contradict the key, and the key's own tones must be found where its
// unbroken stretch shows them.
#include "dsp/strict/WholeKeyCheck.h"

#include "dsp/ToneDetector.h"
#include "dsp/measure/CleanStretch.h"
#include "dsp/measure/Constants.h"
#include "dsp/measure/ToneMeasure.h"
#include "dsp/strict/FrequencyCheck.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double OctaveFit = 0.005;      // a column tone within 0.5 % of twice the row tone
constexpr double RefusedDeviation = 3.5; // percent: a receiver must refuse a tone this far off

double DeviationPct(double hz, double nominal) { return std::fabs(100.0 * (hz / nominal - 1.0)); }

bool OctaveApart(double lowHz, double highHz) {
    return std::fabs(highHz / (2.0 * lowHz) - 1.0) <= OctaveFit;
}

} // namespace

bool WholeKeyCheckRejects(std::span<const std::int16_t> tones, char key) {
    if (tones.size() > 8 * MeasureEdgeTrim) {
        tones = tones.subspan(MeasureEdgeTrim, tones.size() - 2 * MeasureEdgeTrim);
    }
    const auto [lowIndex, highIndex] = KeyToneIndices(key);
    const double lowHz = ToneFrequencies[lowIndex], highHz = ToneFrequencies[highIndex];
    const auto [strongLow, strongHigh] = MeasureTones(tones.data(), tones.size(), lowHz, highHz);
    if (strongLow && strongHigh &&
        (DeviationPct(strongLow->Hz, lowHz) > AllowedDeviation ||
         DeviationPct(strongHigh->Hz, highHz) > AllowedDeviation ||
         AmplitudeDbfs(std::max(strongLow->Amplitude, strongHigh->Amplitude)) < WeakestKeyDbfs ||
         OctaveApart(strongLow->Hz, strongHigh->Hz))) {
        return true;
    }
    const auto [from, to] = CleanStretch(tones, lowHz, highHz);
    const std::span<const std::int16_t> clean = tones.subspan(from, to - from);
    const auto [low, high] = NearestTones(clean.data(), clean.size(), lowHz, highHz);
    return !low || DeviationPct(low->Hz, lowHz) > RefusedDeviation || !high ||
           DeviationPct(high->Hz, highHz) > RefusedDeviation || OctaveApart(low->Hz, high->Hz);
}
