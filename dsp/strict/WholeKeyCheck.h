// Strict mode's check of a key against the measurement of its tones that
// --measure makes: what is written must agree with what the signal shows.
#pragma once

#include <cstdint>
#include <span>

constexpr double WeakestKeyDbfs = -45.0; // the stronger tone of a key is at least this loud

// True unless, measured over the recorded samples of the key's tones (as --measure measures a
// written key), both tones are found within AllowedDeviation of their frequencies, the column
// tone lies from 12 dB below the row tone to 8 dB above it (TwistAccepted), the stronger tone is
// at WeakestKeyDbfs or louder, and the two are no octave apart (the column tone within 0.5 % of
// twice the row tone: no key's tones are, even at the ends of their tolerance, while a note and
// its octave are exactly so).
bool WholeKeyCheckRejects(std::span<const std::int16_t> tones, char key);
