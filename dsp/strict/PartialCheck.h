// Strict mode's check that a key is no chord of notes: an instrument's note
// sounds partials at whole multiples of its pitch, while a key's two tones are
// pure (a keypad's generator keeps its harmonics 20 dB and more below them)
// and neither is the octave of a note below it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

constexpr std::size_t PartialSamples = 4096; // the most samples the check looks at

// True when, in the first PartialSamples samples of key's tones, the third partial of the row tone
// or the second partial of the column tone (2.1 to 3.3 kHz: clear of every key tone, inside a
// phone's band) stands within 12 dB of its tone, as a line: 10 dB above the spectrum three to six
// bins either side; or when a note an octave below the column tone, at least three bins from the
// row tone, sounds within 3 dB of it, 20 dB above the spectrum beside it. Each is looked for
// within 0.3 % of its multiple of the tone's frequency as MeasureTones finds it there; a tone it
// does not find is not looked at.
bool PartialCheckRejects(std::span<const std::int16_t> samples, char key);
