// Strict mode's guard against false keys from speech and music: a key is kept when its own tones
// stand out as only a key's do, whatever else sounds beside them. samples are the 1024
// analysed samples of a block in which the detector found a key; sineSums and cosineSums are the
// detector's eight correlation sums of that block (sample / 29000 times sine or cosine, summed,
// not averaged).
#pragma once

#include <cstdint>

// True when another column tone comes within 3 dB of the key's column tone (highIndex 4..7; a
// codec that loses the column tone leaves what sounds beside it). Otherwise false when nothing
// between 140 Hz and 2 kHz, apart from the key's tones, comes within 7 dB of the stronger of them.
// When something does, false only if the key still stands out as only a key does: that component
// at least 3 dB below the stronger tone and 1 dB below the weaker, the key's tones holding at
// least 75 % of the energy in that band, and each 5 dB above the other tones of its group
// (lowIndex 0..3, ToneGroups); or, for a louder component, that one at most 3 dB above the weaker
// tone, nothing within 258 Hz of either tone within 7 dB of the stronger, and each tone 12 dB
// above the other tones of its group.
bool SpectrumCheckRejects(const std::int16_t *samples, int lowIndex, int highIndex,
                          const double *sineSums, const double *cosineSums);
