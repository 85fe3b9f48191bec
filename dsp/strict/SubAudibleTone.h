// A radio's sub-audible tone (CTCSS, 67 to 254.1 Hz): one steady tone below
// 375 Hz that lasts the whole transmission and may stand well above the keys'
// tones at the speaker. While one sounds, strict mode's spectrum check leaves
// that band out; otherwise it counts there the fundamentals and bass of speech
// and music, which never hold a tone so steady.
#pragma once

#include <array>
#include <cstdint>
#include <span>

constexpr int SubAudibleWindows = 16; // windows a sub-audible tone must have held: 170 ms

class TSubAudibleTone {
  public:
    // Takes the recorded samples of the next window (1024 samples, one every 512).
    void Feed(std::span<const std::int16_t> window);
    // True when each of the last SubAudibleWindows windows had its strongest bin below 375 Hz
    // in the same place, with nothing else there beyond its main lobe within 20 dB of it, within
    // 1.5 dB of the newest window's level there, and that level is above the rounding of 16-bit
    // samples.
    bool Sounding() const;
    // Forgets every window fed.
    void Clear();

  private:
    std::array<int, SubAudibleWindows> Bin{};      // each window's strongest low bin (-1: not one
                                                   // tone alone), a ring
    std::array<double, SubAudibleWindows> Power{}; // its power there
    int Fed = 0;                                   // windows fed, up to SubAudibleWindows
    int Newest = 0;                                // where the newest window is in the ring
};
