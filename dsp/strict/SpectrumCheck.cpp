// The Hann-windowed spectrum of a block, 140 Hz to 2 kHz, against the power of its two key tones.
// One 512-point complex FFT of the even and odd samples, then only the bins we look at. A key
// whose groups are clean and whose block is quiet apart from it passes at once; speech under the
// key, whose formants reach the key's level in many windows, goes on to the checks of what only a
// key has: no harmonic beside its tones, and groups cleaner still.
#include "dsp/strict/SpectrumCheck.h"

#include "dsp/Block.h"
#include "dsp/ToneDetector.h"
#include "dsp/strict/ToneGroups.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr int Count = BlockSamples;            // samples per analysed block
constexpr int Half = Count / 2;                // complex points of the packed transform
constexpr double BinWidth = BlockRate / Count; // 46.875 Hz
constexpr int FirstBin = 3;       // 140.6 Hz: mains hum and rumble below it do not count
constexpr int LastBin = 43;       // 2015.6 Hz: the block filter clears from bin 44 up
constexpr double GuardBins = 2.5; // a key tone's own Hann main lobe and offset
constexpr double NearBins = 5.5;  // beside a key tone: where a voice's next harmonics lie
constexpr double QuietRatio = 0.19952623149688797;    // 10^-0.7: nothing else within 7 dB passes
constexpr double RejectRatio = 0.5011872336272722;    // 10^-0.3: a third component within 3 dB
constexpr double WeakRatio = 0.7943282347242815;      // 10^-0.1: or not 1 dB below the weaker tone
constexpr double AboveWeakRatio = 1.9952623149688795; // 10^0.3: 3 dB above the weaker tone
constexpr double KeyShare = 0.75; // the least share of the band's energy in the key's own bins
constexpr double TwoPi = 6.283185307179586477;

// Everything that is the same for every block, built once on first use.
struct TTables {
    std::array<double, Count> Window;                  // Hann window divided by FullScale
    std::array<double, Half / 2> TwiddleRe, TwiddleIm; // e^(-j 2 pi m / 512)
    std::array<int, Half> Reversed;                    // bit-reversed index of the 512 points
    std::array<double, LastBin + 1> SplitRe, SplitIm;  // e^(-j 2 pi k / 1024) for the real split

    TTables() {
        for (int n = 0; n < Count; ++n) {
            Window[n] = (0.5 - 0.5 * std::cos(TwoPi * n / Count)) / FullScale;
        }
        for (int m = 0; m < Half / 2; ++m) {
            TwiddleRe[m] = std::cos(TwoPi * m / Half);
            TwiddleIm[m] = -std::sin(TwoPi * m / Half);
        }
        for (int i = 0; i < Half; ++i) {
            int r = 0;
            for (int bit = 1, v = i; bit < Half; bit <<= 1, v >>= 1) {
                r = (r << 1) | (v & 1);
            }
            Reversed[i] = r;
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

// In-place radix-2 transform of 512 points whose inputs already sit in
// bit-reversed order.
void Transform(double *re, double *im, const TTables &t) {
    for (int span = 1, stride = Half / 2; span < Half; span <<= 1, stride >>= 1) {
        for (int start = 0; start < Half; start += 2 * span) {
            for (int j = 0; j < span; ++j) {
                const double wr = t.TwiddleRe[j * stride];
                const double wi = t.TwiddleIm[j * stride];
                const int a = start + j;
                const int b = a + span;
                const double br = re[b] * wr - im[b] * wi;
                const double bi = re[b] * wi + im[b] * wr;
                re[b] = re[a] - br;
                im[b] = im[a] - bi;
                re[a] += br;
                im[a] += bi;
            }
        }
    }
}

} // namespace

bool SpectrumCheckRejects(const std::int16_t *samples, int lowIndex, int highIndex,
                          const double *sineSums, const double *cosineSums) {
    const TTables &t = Tables();
    std::array<double, Count> windowed;
    for (int n = 0; n < Count; ++n) {
        windowed[n] = samples[n] * t.Window[n];
    }
    std::array<double, Half> re;
    std::array<double, Half> im;
    for (int m = 0; m < Half; ++m) {
        const int r = t.Reversed[m];
        re[r] = windowed[2 * m];
        im[r] = windowed[2 * m + 1];
    }
    Transform(re.data(), im.data(), t);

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
    const double lowPower =
        sineSums[lowIndex] * sineSums[lowIndex] + cosineSums[lowIndex] * cosineSums[lowIndex];
    const double highPower =
        sineSums[highIndex] * sineSums[highIndex] + cosineSums[highIndex] * cosineSums[highIndex];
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
        return RivalInGroups(groups, lowIndex, highIndex, GroupMargin);
    }
    // A louder component (a formant of the voice under the key): kept only away from the key's
    // tones, not far over the weaker one, and with both groups clean.
    return 8.0 * other > AboveWeakRatio * weak || 8.0 * near > QuietRatio * strong ||
           RivalInGroups(groups, lowIndex, highIndex, CleanGroupMargin);
}
