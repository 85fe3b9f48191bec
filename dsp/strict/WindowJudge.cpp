// The spectrum check runs on every key candidate; the frequency check, on two
// windows' worth of samples, only where the key would be written, so that a
// sustained off-pitch tone is refused once rather than split into several keys.
#include "dsp/strict/WindowJudge.h"

#include "dsp/ToneDetector.h"
#include "dsp/strict/FrequencyCheck.h"
#include "dsp/strict/SpectrumCheck.h"
#include "dsp/strict/ToneGroups.h"

#include <algorithm>
#include <array>
#include <cmath>

TWindowVerdict JudgeWindow(const TBlockSamples &samples, const TBlockSamples &before,
                           const TKeyDebouncer &debouncer, const TSubAudibleTone &subAudible,
                           TBlockToneSums &sums) {
    sums = TToneBank::Shared().Sums(samples);
    const std::array<double, 8> levels = ToneLevels(sums);
    TWindowVerdict verdict;
    verdict.Found = BlockCharacter(RankTones(levels));
    verdict.Detected = verdict.Found;
    // Where the ranking sees no key, a key whose tones stand out in their own groups is looked at
    // too: a codec that weakened one tone leaves a voice's harmonic beside the other above it.
    const char candidate = IsKeyCharacter(verdict.Found) ? verdict.Found : KeyByGroups(levels);
    if (!IsKeyCharacter(candidate)) {
        return verdict;
    }
    // A key's column tone lies from 12 dB below its row tone to 10 dB above it, in every window.
    const auto [low, high] = KeyToneIndices(candidate);
    const auto amplitude = [&](int t) { return std::hypot(sums.S[t], sums.C[t]); };
    bool refused = !TwistAccepted(amplitude(low), amplitude(high)) ||
                   SpectrumCheckRejects(samples, candidate, sums, subAudible.Sounding());
    if (!refused && debouncer.WouldWrite(candidate)) {
        static_assert(CheckedSamples == 2 * BlockSamples);
        std::array<std::int16_t, CheckedSamples> span;
        std::copy(before.begin(), before.end(), span.begin());
        std::copy(samples.begin(), samples.end(), span.begin() + BlockSamples);
        refused = FrequencyCheckRejects(span, candidate);
    }
    if (!refused) {
        verdict.Detected = candidate;
    } else if (candidate == verdict.Found) {
        verdict.Detected = ' ';
    }
    return verdict;
}
