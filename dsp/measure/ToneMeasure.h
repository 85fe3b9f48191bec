// The frequency and amplitude of one tone over a stretch of recorded samples,
// for the per-key measurement of ombrel-decode and strict mode's checks: a peak
// of the Hann-windowed spectrum, found to a fraction of a hertz.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

constexpr double SearchedDeviation = 0.07; // a tone is looked for within +-7 % of its nominal

// What was measured of one tone.
struct TToneMeasurement {
    double Hz = 0;        // frequency
    double Amplitude = 0; // peak amplitude in sample units
};

constexpr std::size_t MeasuredAtLeast = 64; // fewer samples show no tone

// The strongest component within +-SearchedDeviation of nominalHz in count samples at 48000 Hz,
// when it is a tone's peak (the top of a main lobe with its first zeros clear, two bins either
// side); nothing when count is below MeasuredAtLeast, or otherwise: silence, a tone outside, a
// stretch too short to tell, or a stronger component beside the tone.
std::optional<TToneMeasurement> MeasureTone(const std::int16_t *x, std::size_t count,
                                            double nominalHz);
// MeasureTone of both tones of a key over the same samples, the same values in much less time.
std::array<std::optional<TToneMeasurement>, 2>
MeasureTones(const std::int16_t *x, std::size_t count, double lowHz, double highHz);
// The key's own tone near nominalHz in count samples at 48000 Hz: of the tops of main lobes
// inside +-SearchedDeviation of nominalHz, the one nearest nominalHz that is no more than 12 dB
// below the strongest of them (a key's tone where it is, beside a voice's stronger harmonic).
// Nothing when count is below MeasuredAtLeast or there is no such top: silence, a tone outside,
// or a stretch too short to tell.
std::optional<TToneMeasurement> NearestTone(const std::int16_t *x, std::size_t count,
                                            double nominalHz);
// NearestTone of both tones of a key over the same samples, the same values in much less time.
std::array<std::optional<TToneMeasurement>, 2>
NearestTones(const std::int16_t *x, std::size_t count, double lowHz, double highHz);
// The level of a peak amplitude in dB against a full-scale sine (amplitude 32768).
double AmplitudeDbfs(double amplitude);
