// Strict mode's guard against false keys from speech and music: a key is kept when its own tones
// stand out as only a key's do, whatever else sounds beside them. samples are the 1024
// analysed samples of a block in which the detector found a key; sineSums and cosineSums are the
// detector's eight correlation sums of that block (sample / 29000 times sine or cosine, summed,
// not averaged).
#pragma once

#include <cstdint>

// True when a tone of the key's row or column group (lowIndex 0..3, highIndex 4..7) other than its
// own comes within 5 dB of it (GroupCheck). Otherwise false when nothing between 140 Hz and 2 kHz,
// apart from the key's tones, comes within 7 dB of the stronger of them, or when that component
// is at least 3 dB below the stronger tone and 1 dB below the weaker and the key's tones hold at
// least 75 % of the energy in that band. A louder component passes only when it is at most 3 dB
// above the weaker tone, nothing within 258 Hz of either tone comes within 7 dB of the stronger,
// and each tone stands 12 dB above the other tones of its group.
bool StrictRejectsKey(const std::int16_t *samples, int lowIndex, int highIndex,
                      const double *sineSums, const double *cosineSums);
