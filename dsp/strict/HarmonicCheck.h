// Strict mode's check that a key is not two harmonics of a voice: a vowel whose
// pitch has harmonics on a row and a column frequency sounds its other harmonics
// beside them, where a key has nothing of its own.
#pragma once

#include <cstdint>
#include <span>

constexpr int HarmonicSamples = 4096; // the most samples the check looks at

// True when the key's tones, where they peak within 3.5 % of their nominal frequencies in the
// samples, are harmonics of one pitch between 100 and 400 Hz
// whose harmonics next to them sound as well: each within 12 dB of the key tone beside it, all
// of them or three of four. Where both tones are harmonics of the pitch to 0.2 %, a neighbour
// sounds from 20 dB below the key tone, if it stands 9 dB above the spectrum halfway to the
// harmonics either side. Also true when they are two harmonics out of a voice's whole series
// (VoiceSeriesSounds). Only the first HarmonicSamples samples are looked at.
bool HarmonicCheckRejects(std::span<const std::int16_t> samples, char key);
