// The bins of 46.9 Hz to 328 Hz of each window (Hann-windowed), the band the
// spectrum check leaves out while a sub-audible tone sounds; a tone of 67 Hz
// falls between bins 1 and 2, one of 254.1 Hz between 5 and 6.
#include "dsp/strict/SubAudibleTone.h"

#include "dsp/Block.h"
#include "dsp/measure/Goertzel.h"
#include "dsp/measure/HannWindow.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int FirstBin = 1, LastBin = 7;           // 46.9 .. 328.1 Hz
constexpr int Bins = LastBin - FirstBin + 1;       // 7
constexpr double SteadyRatio = 1.4125375446227544; // 10^0.15: within 1.5 dB
constexpr double PureRatio = 0.01; // the rest of the band 20 dB below the strongest bin
// The power of a tone of amplitude 4 (sample units) in these bins: weaker is rounding and hiss.
constexpr double LeastPower = 4.0 * 4.0 * BlockSamples * BlockSamples / 16.0;

struct THann {
    std::array<double, BlockSamples> Value;
    std::array<double, Bins> Hz;
    THann() {
        for (int n = 0; n < BlockSamples; ++n) {
            Value[n] = PeriodicHann(n, BlockSamples);
        }
        for (int k = 0; k < Bins; ++k) {
            Hz[k] = (FirstBin + k) * BlockRate / BlockSamples;
        }
    }
};

} // namespace

void TSubAudibleTone::Feed(std::span<const std::int16_t> window) {
    Newest = (Newest + 1) % SubAudibleWindows;
    std::copy_n(window.begin(), BlockSamples, Windows[Newest].begin());
    Analysed[Newest] = false;
    Fed = std::min(Fed + 1, SubAudibleWindows);
}

const TSubAudibleTone::TLowBand &TSubAudibleTone::LowBand(int slot) const {
    TLowBand &low = Low[slot];
    if (Analysed[slot]) {
        return low;
    }
    static const THann hann;
    const std::array<std::int16_t, BlockSamples> &window = Windows[slot];
    std::array<double, BlockSamples> x;
    for (int n = 0; n < BlockSamples; ++n) {
        x[n] = window[n] * hann.Value[n];
    }
    std::array<double, Bins> power;
    GoertzelPowers(x.data(), BlockSamples, hann.Hz.data(), Bins, power.data());
    const int strongest =
        static_cast<int>(std::max_element(power.begin(), power.end()) - power.begin());
    // One tone alone: beyond its main lobe (two bins either side) the band holds nothing near it,
    // where a voice or a bass note has its next harmonics.
    bool pure = true;
    for (int k = 0; k < Bins; ++k) {
        pure = pure && (std::abs(k - strongest) <= 2 || power[k] < PureRatio * power[strongest]);
    }
    low = {pure ? strongest : -1, power[strongest]};
    Analysed[slot] = true;
    return low;
}

bool TSubAudibleTone::Sounding() const {
    if (Fed < SubAudibleWindows) {
        return false;
    }
    const TLowBand &newest = LowBand(Newest);
    if (newest.Power < LeastPower || newest.Bin < 0) {
        return false;
    }
    for (int w = 0; w < SubAudibleWindows; ++w) {
        const TLowBand &low = LowBand(w);
        if (low.Bin != newest.Bin || low.Power > SteadyRatio * newest.Power ||
            SteadyRatio * low.Power < newest.Power) {
            return false;
        }
    }
    return true;
}

void TSubAudibleTone::Clear() { *this = TSubAudibleTone(); }
