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

constexpr int SubAudibleWindows = 16; // windows a sub-audible tone must have held: 170 ms

class TSubAudibleTone {
  public:
    // Takes the recorded samples of the next window (1024 samples, one every 512). A window is
    // analysed only once Sounding needs it: most windows hold no key to ask about.
    void Feed(std::span<const std::int16_t> window);
    // True when each of the last SubAudibleWindows windows had its strongest bin below 375 Hz
    // in the same place, with nothing else there beyond its main lobe within 20 dB of it, within
    // 1.5 dB of the newest window's level there, and that level is above the rounding of 16-bit
    // samples.
    bool Sounding() const;
    // Forgets every window fed.
    void Clear();

  private:
    // What one window holds below 375 Hz.
    struct TLowBand {
        int Bin = 0;      // its strongest low bin; -1: not one tone alone
        double Power = 0; // its power there
    };
    // The low band of the window in a slot of the ring, analysed on first use.
    const TLowBand &LowBand(int slot) const;

    // The last windows' samples, a ring.
    std::array<std::array<std::int16_t, BlockSamples>, SubAudibleWindows> Windows{};
    mutable std::array<TLowBand, SubAudibleWindows> Low{};  // each window's low band
    mutable std::array<bool, SubAudibleWindows> Analysed{}; // Low holds it already
    int Fed = 0;                                            // windows fed, up to the ring's
    int Newest = 0;                                         // where the newest window is
};
