// Strict mode's guard against false keys from speech and music. samples are the 1024 analysed
// samples of a block in which the detector found a key; sineSums and cosineSums are the detector's
// eight correlation sums of that block (sample / 29000 times sine or cosine, summed, not averaged).
#pragma once

#include <cstdint>

// True when a component off the key's tones (lowIndex 0..3, highIndex 4..7) is within 7 dB of them.
bool StrictRejectsKey(const std::int16_t *samples, int lowIndex, int highIndex,
                      const double *sineSums, const double *cosineSums);
