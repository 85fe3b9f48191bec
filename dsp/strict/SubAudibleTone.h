// A radio's sub-audible tone (CTCSS, 67 to 254.1 Hz): one steady tone below
// 375 Hz that lasts the whole transmission and may stand well above the keys'
// tones at the speaker. While one sounds, strict mode's spectrum check leaves
// that band out; otherwise it counts there the fundamentals and bass of speech
// and music, which never hold a tone so steady.
#pragma once

#include "dsp/Block.h"

#include <array>
#include <cstdint>
#include <span>

constexpr int SubAudibleWindows = 16; // clean windows a sub-audible tone must have held: 170 ms
// The windows looked back over for them (680 ms): near a receiver's threshold, FM noise's clicks
// spoil two windows in three, and a click spoils a window without ending the tone under it.
constexpr int SubAudibleSpan = 64;
constexpr int SubAudibleBins = 7; // the bins it reads: 46.9 .. 328.1 Hz

class TSubAudibleTone {
  public:
    // Takes the recorded samples of the next window (1024 samples, one every 512). A window is
    // analysed only once Sounding needs it: most windows hold no key to ask about.
    void Feed(std::span<const std::int16_t> window);
    // True when a tone of 65 to 258 Hz has sounded alone below 375 Hz (its strongest bin, with
    // nothing else there beyond its main lobe within 20 dB of it, above the rounding of 16-bit
    // samples) in at least SubAudibleWindows of the last SubAudibleSpan windows, each in the same
    // bin, within 1.5 dB of the newest of them and peaking within 2 % + 2 Hz of it, with no
    // window since the first of them holding another tone alone or this bin more than 10 dB
    // below or 6 dB above that level, the newest of them among the last SubAudibleWindows. The
    // other windows, a click's noise over the tone, neither confirm nor end it.
    bool Sounding() const;
    // Forgets every window fed.
    void Clear();

  private:
    // What one window holds below 375 Hz.
    struct TLowBand {
        int Bin = 0;                                // its strongest low bin; -1: not one tone alone
        std::array<double, SubAudibleBins> Power{}; // its power in each low bin
        double Hz = 0;                              // where its strongest bin peaks
    };
    // The low band of the window in a slot of the ring, analysed on first use.
    const TLowBand &LowBand(int slot) const;

    // The last windows' samples, a ring.
    std::array<std::array<std::int16_t, BlockSamples>, SubAudibleSpan> Windows{};
    mutable std::array<TLowBand, SubAudibleSpan> Low{};  // each window's low band
    mutable std::array<bool, SubAudibleSpan> Analysed{}; // Low holds it already
    int Fed = 0;                                         // windows fed, up to the ring's
    int Newest = 0;                                      // where the newest window is
};
