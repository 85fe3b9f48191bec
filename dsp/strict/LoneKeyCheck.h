// Strict mode's check of a key seen in one window only, once its tones have
// ended: a voice that the windows took for a key once does not hold two clean
// tones for long, while a key whose other windows a syllable spoiled does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

constexpr int LoneSpectrumSamples = 4096; // the most samples the loudness comparison looks at

// True unless, in the samples of key's tones, each tone
// is the peak of a main lobe within 1.5 % + 2 Hz of its nominal frequency, measured over them
// all, with a twist ToneGroups accepts, and nothing else between 140 Hz and 2 kHz is louder than
// the stronger tone over their first LoneSpectrumSamples.
bool LoneKeyCheckRejects(std::span<const std::int16_t> samples, char key);
