// Strict mode's check of the spectrum beside a key: a key is kept when its own tones stand out as
// only a key's do, whatever else sounds beside them. Speech and music under a key, or in place of
// one, bring a third component near the key's level.
#pragma once

#include "dsp/ToneBank.h"

#include <cstdint>
#include <span>

// True when another column tone comes within 3 dB of the key's column tone (a
// codec that loses the column tone leaves what sounds beside it). Otherwise false when nothing
// between 140 Hz and 2 kHz, apart from the key's tones, comes within 7 dB of the stronger of them.
// When something does, false only if the key still stands out as only a key does: that component
// at least 3 dB below the stronger tone and 1 dB below the weaker, the key's tones holding at
// least 75 % of the energy in that band, and each 5 dB above the other tones of its group
// (ToneGroups); or, for a louder component, that one at most 3 dB above the weaker
// tone, nothing within 258 Hz of either tone within 7 dB of the stronger, and each tone 12 dB
// above the other tones of its group.
// samples are the 1024 processed samples of a window in which the detector found key, sums the
// detector's correlation sums of them, which give the key's tone powers. With subAudible (a
// radio's sub-audible tone sounds, TSubAudibleTone) the band starts at 375 Hz instead.
bool SpectrumCheckRejects(std::span<const std::int16_t> samples, char key,
                          const TBlockToneSums &sums, bool subAudible = false);
