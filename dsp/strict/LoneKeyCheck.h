// Strict mode's check of a key seen in one window only, once its tones have
// ended: a voice that the windows took for a key once does not hold two clean
// tones for long, while a key whose other windows a syllable spoiled does.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int LoneSpectrumSamples = 4096; // the most samples the loudness comparison looks at

// True unless, in the count samples of the key's tones (lowIndex 0..3, highIndex 4..7), each tone
// is the peak of a main lobe within 1.5 % + 2 Hz of its nominal frequency, measured over them
// all, with a twist ToneGroups accepts, and nothing else between 140 Hz and 2 kHz is louder than
// the stronger tone over their first LoneSpectrumSamples.
bool LoneKeyCheckRejects(const std::int16_t *samples, std::size_t count, int lowIndex,
                         int highIndex);
