// The Hann-windowed spectrum of a window, 140 Hz to 2 kHz, against the power of its two key tones.
// The band is what the block filter passes, so its pruned transform gives just those bins. A key
// whose groups are clean and whose window is quiet apart from it passes at once; speech under
// the key, whose formants reach the key's level in many windows, goes on to the checks of what
// only a key has: no harmonic beside its tones, and groups cleaner still.
#include "dsp/strict/SpectrumCheck.h"

#include "dsp/BandFilter.h"
#include "dsp/Block.h"
#include "dsp/ToneDetector.h"
#include "dsp/measure/Constants.h"
#include "dsp/measure/HannWindow.h"
#include "dsp/strict/ToneGroups.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr int Count = BlockSamples;            // samples per analysed window
constexpr double BinWidth = BlockRate / Count; // 46.875 Hz
// The bins nearest the band's edges: 140.6 Hz and 2015.6 Hz, the last the block filter passes.
constexpr int FirstBin = static_cast<int>(BandLowestHz / BinWidth + 0.5);
// Under a sub-audible tone: the first bin clear of the main lobe of a tone at 254.1 Hz.
constexpr int FirstAudibleBin = 8; // 375 Hz
constexpr int LastBin = static_cast<int>(BandHighestHz / BinWidth + 0.5);
static_assert(FirstBin == 3 && LastBin == TBandFilter::PassedBins - 1);
constexpr double GuardBins = 2.5; // a key tone's own Hann main lobe and offset
constexpr double NearBins = 5.5;  // beside a key tone: where a voice's next harmonics lie
constexpr double QuietRatio = 0.19952623149688797;    // 10^-0.7: nothing else within 7 dB passes
constexpr double RejectRatio = 0.5011872336272722;    // 10^-0.3: a third component within 3 dB
constexpr double WeakRatio = 0.7943282347242815;      // 10^-0.1: or not 1 dB below the weaker tone
constexpr double AboveWeakRatio = 1.9952623149688795; // 10^0.3: 3 dB above the weaker tone
constexpr double KeyShare = 0.75; // the least share of the band's energy in the key's own bins

// The Hann window divided by FullScale, the same for every window, built on first use.
struct TWindow {
    std::array<double, Count> Value;

    TWindow() {
        for (int n = 0; n < Count; ++n) {
            Value[n] = PeriodicHann(n, Count) / FullScale;
        }
    }
};

} // namespace

bool SpectrumCheckRejects(std::span<const std::int16_t> samples, char key,
                          const TBlockToneSums &sums, bool subAudible) {
    const auto [lowIndex, highIndex] = KeyToneIndices(key);
    static const TWindow window;
    TBlockValues windowed;
    for (int n = 0; n < Count; ++n) {
        windowed[n] = samples[n] * window.Value[n];
    }
    TBlockValues re, im;
    PassedSpectrum(windowed, re, im);

    const double lowBin = ToneFrequencies[lowIndex] / BinWidth;
    const double highBin = ToneFrequencies[highIndex] / BinWidth;
    double other = 0.0, near = 0.0, own = 0.0, band = 0.0;
    for (int k = subAudible ? FirstAudibleBin : FirstBin; k <= LastBin; ++k) {
        const double power = re[k] * re[k] + im[k] * im[k];
        band += power;
        const double distance = std::min(std::abs(k - lowBin), std::abs(k - highBin));
        if (distance <= GuardBins) {
            own += power;
        } else {
            other = std::max(other, power);
            if (distance <= NearBins) {
                near = std::max(near, power);
            }
        }
    }

    // Both sides share the factor 1/N^2: H[k] = 8 |X[k]|^2 / N^2 and P_f = 2
    // (S_f^2 + C_f^2) / N^2.
    const double lowPower =
        sums.S[lowIndex] * sums.S[lowIndex] + sums.C[lowIndex] * sums.C[lowIndex];
    const double highPower =
        sums.S[highIndex] * sums.S[highIndex] + sums.C[highIndex] * sums.C[highIndex];
    const double strong = 2.0 * std::max(lowPower, highPower);
    const double weak = 2.0 * std::min(lowPower, highPower);
    const std::array<double, 8> groups = GroupPowers(windowed.data());
    // Rows are not compared here: a row tone a little off pitch, in a window it only partly
    // fills, spreads into its neighbour 73 to 89 Hz away.
    for (int column = 4; column < 8; ++column) {
        if (column != highIndex && groups[column] >= RejectRatio * groups[highIndex]) {
            return true;
        }
    }
    if (8.0 * other <= QuietRatio * strong) {
        return false;
    }
    if (8.0 * other <= RejectRatio * strong && 8.0 * other <= WeakRatio * weak &&
        own >= KeyShare * band) {
        return RivalInGroups(groups, key, GroupMargin);
    }
    // A louder component (a formant of the voice under the key): kept only away from the key's
    // tones, not far over the weaker one, and with both groups clean.
    return 8.0 * other > AboveWeakRatio * weak || 8.0 * near > QuietRatio * strong ||
           RivalInGroups(groups, key, CleanGroupMargin);
}
