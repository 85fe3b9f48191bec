// The Hann-windowed spectrum of a window, 140 Hz to 2 kHz, against the power of its two key tones.
// One 512-point complex FFT of the even and odd samples, then only the bins we look at. A key
// whose groups are clean and whose window is quiet apart from it passes at once; speech under
// the key, whose formants reach the key's level in many windows, goes on to the checks of what
// only a key has: no harmonic beside its tones, and groups cleaner still.
#include "dsp/strict/SpectrumCheck.h"

#include "dsp/BandFilter.h"
#include "dsp/Block.h"
#include "dsp/Fourier.h"
#include "dsp/ToneBank.h"
#include "dsp/ToneDetector.h"
#include "dsp/measure/Constants.h"
#include "dsp/measure/Window.h"
#include "dsp/strict/ToneGroups.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr int Count = BlockSamples;            // samples per analysed window
constexpr int Half = Count / 2;                // complex points of the packed transform
constexpr double BinWidth = BlockRate / Count; // 46.875 Hz
// The bins nearest the band's edges: 140.6 Hz and 2015.6 Hz, the last the block filter passes.
constexpr int FirstBin = static_cast<int>(BandLowestHz / BinWidth + 0.5);
constexpr int LastBin = static_cast<int>(BandHighestHz / BinWidth + 0.5);
static_assert(FirstBin == 3 && LastBin == TBandFilter::PassedBins - 1);
constexpr double GuardBins = 2.5; // a key tone's own Hann main lobe and offset
constexpr double NearBins = 5.5;  // beside a key tone: where a voice's next harmonics lie
constexpr double QuietRatio = 0.19952623149688797;    // 10^-0.7: nothing else within 7 dB passes
constexpr double RejectRatio = 0.5011872336272722;    // 10^-0.3: a third component within 3 dB
constexpr double WeakRatio = 0.7943282347242815;      // 10^-0.1: or not 1 dB below the weaker tone
constexpr double AboveWeakRatio = 1.9952623149688795; // 10^0.3: 3 dB above the weaker tone
constexpr double KeyShare = 0.75; // the least share of the band's energy in the key's own bins

// Everything that is the same for every window, built once on first use.
struct TTables {
    std::array<double, Count> Window;                 // Hann window divided by FullScale
    std::array<double, LastBin + 1> SplitRe, SplitIm; // e^(-j 2 pi k / 1024) for the real split

    TTables() {
        for (int n = 0; n < Count; ++n) {
            Window[n] = PeriodicHann(n, Count) / FullScale;
        }
        for (int k = 0; k <= LastBin; ++k) {
            SplitRe[k] = std::cos(TwoPi * k / Count);
            SplitIm[k] = -std::sin(TwoPi * k / Count);
        }
    }
};

const TTables &Tables() {
    static const TTables tables;
    return tables;
}

} // namespace

bool SpectrumCheckRejects(std::span<const std::int16_t> samples, char key) {
    const auto [lowIndex, highIndex] = KeyToneIndices(key);
    const TTables &t = Tables();
    std::array<double, Count> windowed;
    for (int n = 0; n < Count; ++n) {
        windowed[n] = samples[n] * t.Window[n];
    }
    std::array<double, Half> even, odd;
    for (int m = 0; m < Half; ++m) {
        even[m] = windowed[2 * m];
        odd[m] = windowed[2 * m + 1];
    }
    // The transform with the exponent's sign of the spectrum, e^(-j 2 pi k n / 512).
    std::array<double, Half> re, im;
    FourierCore(-ForwardAngle, Half, even.data(), odd.data(), re.data(), im.data());

    const double lowBin = ToneFrequencies[lowIndex] / BinWidth;
    const double highBin = ToneFrequencies[highIndex] / BinWidth;
    double other = 0.0, near = 0.0, own = 0.0, band = 0.0;
    for (int k = FirstBin; k <= LastBin; ++k) {
        // Even and odd halves of the packed transform, recombined into bin k of the real one.
        const double ar = re[k], ai = im[k];
        const double br = re[Half - k], bi = -im[Half - k];
        const double evenRe = 0.5 * (ar + br), evenIm = 0.5 * (ai + bi);
        const double oddRe = 0.5 * (ai - bi), oddIm = -0.5 * (ar - br);
        const double xr = evenRe + t.SplitRe[k] * oddRe - t.SplitIm[k] * oddIm;
        const double xi = evenIm + t.SplitRe[k] * oddIm + t.SplitIm[k] * oddRe;
        const double power = xr * xr + xi * xi;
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
    const TBlockToneSums sums = TToneBank::Shared().Sums(samples.first<BlockSamples>());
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
