// Strict mode's check of a key's two tone frequencies: a key whose row or column
// tone is more than 2.5 % off its nominal frequency is refused: a DTMF receiver
// must accept tones within 1.5 % + 2 Hz and refuse them from 3.5 %, and 2.5 %
// lies between, with room for the measurement either side. Run once per key, on
// the block that would write it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

constexpr int CheckedSamples = 2048;     // samples the check looks at: two analysed blocks
constexpr double AllowedDeviation = 2.5; // the largest deviation of a tone kept, in percent
constexpr int DeviationSteps = 5;        // filters at -5 .. +5 % of each tone, 1 % apart

// The deviation of the tone near f0 in percent, from 11 filters at f0 (1 + j/100), j = -5..5, on
// 2048 samples already Hann-windowed; nullopt when the strongest filter is one at -5 or +5 %.
std::optional<double> ToneDeviation(const double *windowed, double f0);
// True when either tone of key is beyond +-2.5 % or at the edge of the filters, in the
// CheckedSamples processed samples: the window that would write the key after the one before it.
bool FrequencyCheckRejects(std::span<const std::int16_t> samples, char key);
