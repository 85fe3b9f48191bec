// The amplitude envelope of a tone in recorded samples: the samples moved down
// by the tone's frequency (complex demodulation), then smoothed by three running
// sums, a symmetric window whose edge response crosses half the level where a
// tone starts or stops.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

constexpr std::size_t MostTones = 2; // tones whose envelopes are worked out in one pass

// out[t][i] := the amplitude of the tone at hz[t] around x[i + 3 (sumLength - 1) / 2], for every
// i from 0 to count - 3 (sumLength - 1) and each of the 1 to MostTones tones; returns how many
// values that is (0 when count is not longer than 3 (sumLength - 1)). Each out[t] holds count
// values, work 2 hz.size() count; a tone's values are the same with or without a second tone.
std::size_t ToneEnvelopes(const std::int16_t *x, std::size_t count, std::span<const double> hz,
                          std::size_t sumLength, double *const *out, double *work);
// The same of samples held as doubles.
std::size_t ToneEnvelopes(const double *x, std::size_t count, std::span<const double> hz,
                          std::size_t sumLength, double *const *out, double *work);
