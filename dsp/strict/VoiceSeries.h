// Whether two tones are two harmonics out of a voice's whole series: a vowel
// through a low-rate phone codec keeps its harmonics where its formants lift
// them, often not those next to a key's tones, but a row of them from the pitch
// upwards, where a key has nothing at all.
#pragma once

// A tone where it peaks in a Hann-windowed stretch.
struct TTonePeak {
    double Hz;    // where it peaks
    double Power; // its power there
};

// True when low and high, found in the first length samples of windowed (Hann-windowed), are
// harmonics m and n (to 1 %) of one pitch between 70 and 400 Hz that the stretch resolves, and
// of that pitch's other harmonics from 140 Hz up to harmonic n + 1:
// - at least four and two thirds of them sound: each stands 9 dB above the spectrum halfway to
//   the harmonics either side, and no more than 15 dB below the weaker tone;
// - the loudest of them comes within 3 dB of the weaker tone (the tones do not stand out);
// - the two tones lie within 0.5 % of harmonics m and n of the pitch those that sound give.
bool VoiceSeriesSounds(const double *windowed, int length, TTonePeak low, TTonePeak high);
