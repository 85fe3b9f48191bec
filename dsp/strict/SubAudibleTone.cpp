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

constexpr int FirstBin = 1; // 46.9 Hz
constexpr int Bins = SubAudibleBins;
constexpr double SteadyRatio = 1.4125375446227544; // 10^0.15: within 1.5 dB
// A click adds its noise to the tone's bin, and takes from it only where it happens to cancel it.
constexpr double DippedRatio = 0.1;              // 10 dB below the tone's level
constexpr double RisenRatio = 3.981071705534973; // 10^0.6: 6 dB above
// The standard sub-audible tones, 67 to 254.1 Hz, with room for the reading: a bass note of C4
// (261.6 Hz) is none, nor a hum or a rumble below 60 Hz.
constexpr double LowestHz = 65.0, HighestHz = 258.0;
// A sub-audible tone is held to 0.5 % of its frequency; the reading of a window that noise
// leaves clean is still some hertz off, and a voice's pitch moves by more than this.
constexpr double HeldShare = 0.02, HeldHz = 2.0;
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
    Newest = (Newest + 1) % SubAudibleSpan;
    std::copy_n(window.begin(), BlockSamples, Windows[Newest].begin());
    Analysed[Newest] = false;
    Fed = std::min(Fed + 1, SubAudibleSpan);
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
    std::array<double, Bins> &power = low.Power;
    GoertzelPowers(x.data(), BlockSamples, hann.Hz.data(), Bins, power.data());
    const int strongest =
        static_cast<int>(std::max_element(power.begin(), power.end()) - power.begin());
    // One tone alone: beyond its main lobe (two bins either side) the band holds nothing near it,
    // where a voice or a bass note has its next harmonics.
    bool pure = true;
    for (int k = 0; k < Bins; ++k) {
        pure = pure && (std::abs(k - strongest) <= 2 || power[k] < PureRatio * power[strongest]);
    }
    low.Bin = pure && power[strongest] >= LeastPower ? strongest : -1;
    // Where the tone lies between its bin and the stronger neighbour: for a Hann window the
    // neighbour's amplitude over the bin's is (1 + d) / (2 - d), d bins away.
    const bool above =
        strongest + 1 < Bins && (strongest == 0 || power[strongest + 1] >= power[strongest - 1]);
    const double ratio =
        std::sqrt(power[above ? strongest + 1 : strongest - 1] / std::max(power[strongest], 1e-30));
    const double offset = (2.0 * ratio - 1.0) / (1.0 + ratio);
    low.Hz = hann.Hz[strongest] + (above ? offset : -offset) * BlockRate / BlockSamples;
    Analysed[slot] = true;
    return low;
}

bool TSubAudibleTone::Sounding() const {
    const auto at = [&](int back) -> const TLowBand & {
        return LowBand((Newest - back + SubAudibleSpan) % SubAudibleSpan);
    };
    // The tone shows itself alone at least once in the last SubAudibleWindows windows: clicks
    // spoil a dozen in a row at most, even below a receiver's threshold.
    const int recent = std::min(Fed, SubAudibleWindows);
    int newestClean = 0;
    while (newestClean < recent && at(newestClean).Bin < 0) {
        ++newestClean;
    }
    if (newestClean == recent) {
        return false;
    }
    const TLowBand &reference = at(newestClean);
    const int bin = reference.Bin;
    const double level = reference.Power[bin], hz = reference.Hz;
    if (hz < LowestHz || hz > HighestHz) {
        return false;
    }
    int clean = 0;
    for (int back = 0; back < Fed; ++back) {
        const TLowBand &low = at(back);
        // The tone sounds in every window; a click adds its noise over it and takes little from
        // it. Outside these bounds the tone started after this window, or something else sounds.
        if (low.Power[bin] < DippedRatio * level || low.Power[bin] > RisenRatio * level) {
            break;
        }
        if (low.Bin < 0) {
            continue;
        }
        // Another tone alone, or this one at another level (a melody's notes, a voice's pitch, or
        // the tone's own first window, which it only partly fills): the tone holds since then.
        if (low.Bin != bin || low.Power[bin] > SteadyRatio * level ||
            SteadyRatio * low.Power[bin] < level) {
            break;
        }
        // The same bin and level, read elsewhere in it: the tone under noise, or a voice's pitch
        // passing through the bin.
        clean += std::abs(low.Hz - hz) <= HeldShare * hz + HeldHz;
        if (clean == SubAudibleWindows) {
            return true; // older windows could only end the count, not take from it
        }
    }
    return false;
}

void TSubAudibleTone::Clear() { *this = TSubAudibleTone(); }
