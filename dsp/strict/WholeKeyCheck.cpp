// The tones are measured over the key's samples less 2 ms at either end, as
// --measure does, so that a key written is one whose --measure line shows both
// tones where strict mode takes them.
#include "dsp/strict/WholeKeyCheck.h"

#include "dsp/ToneDetector.h"
#include "dsp/measure/Constants.h"
#include "dsp/measure/ToneMeasure.h"
#include "dsp/strict/FrequencyCheck.h"
#include "dsp/strict/ToneGroups.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double OctaveFit = 0.005; // a column tone within 0.5 % of twice the row tone

bool OffPitch(double hz, double nominal) {
    return std::fabs(100.0 * (hz / nominal - 1.0)) > AllowedDeviation;
}

} // namespace

bool WholeKeyCheckRejects(std::span<const std::int16_t> tones, char key) {
    if (tones.size() > 8 * MeasureEdgeTrim) {
        tones = tones.subspan(MeasureEdgeTrim, tones.size() - 2 * MeasureEdgeTrim);
    }
    const auto [lowIndex, highIndex] = KeyToneIndices(key);
    const double lowHz = ToneFrequencies[lowIndex], highHz = ToneFrequencies[highIndex];
    const auto [low, high] = MeasureTones(tones.data(), tones.size(), lowHz, highHz);
    if (!low || !high) {
        return false;
    }
    return OffPitch(low->Hz, lowHz) || OffPitch(high->Hz, highHz) ||
           AmplitudeDbfs(std::max(low->Amplitude, high->Amplitude)) < WeakestKeyDbfs ||
           std::fabs(high->Hz / (2.0 * low->Hz) - 1.0) <= OctaveFit;
}
