// Strict mode's check of a key against the measurement of its tones that
// --measure makes: what is written must agree with what the signal shows.
#pragma once

#include <cstdint>
#include <span>

constexpr double WeakestKeyDbfs = -45.0; // the stronger tone of a key is at least this loud

// True when, measured over the recorded samples of the key's tones (as --measure measures a
// written key), the strongest component within 7 % of each tone (MeasureTone), where both are
// found, lies more than AllowedDeviation off, the stronger of them is under WeakestKeyDbfs, or the
// two are an octave apart (the column tone within 0.5 % of twice the row tone: no key's tones
// are, even at the ends of their tolerance, while a note and its octave are exactly so); or when
// the key's own tones (NearestTone, over the stretch where they sound unbroken) are not found,
// lie 3.5 % off or more (where a receiver must refuse them), or are an octave apart.
bool WholeKeyCheckRejects(std::span<const std::int16_t> tones, char key);
