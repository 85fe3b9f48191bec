// Strict mode's guard against false keys from speech and music: a key is kept when its own tones
// stand out as only a key's do, whatever else sounds well below them. samples are the 1024
// analysed samples of a block in which the detector found a key; sineSums and cosineSums are the
// detector's eight correlation sums of that block (sample / 29000 times sine or cosine, summed,
// not averaged).
#pragma once

#include <cstdint>

// True when, apart from the key's tones (lowIndex 0..3, highIndex 4..7), a component between
// 140 Hz and 2 kHz comes within 3 dB of the stronger of them, the key's tones hold less than 75 %
// of the energy in that band, or another tone of either of the key's groups comes within 5 dB of
// the key's own or the key's tones are more than 8 dB apart (GroupCheck).
bool StrictRejectsKey(const std::int16_t *samples, int lowIndex, int highIndex,
                      const double *sineSums, const double *cosineSums);
