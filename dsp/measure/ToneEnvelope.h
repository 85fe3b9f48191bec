// The amplitude envelope of a tone in recorded samples: the samples moved down
// by the tone's frequency (complex demodulation), then smoothed by three running
// sums, a symmetric window whose edge response crosses half the level where a
// tone starts or stops.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

constexpr std::size_t MostTones = 2; // tones whose envelopes are worked out in one pass

// The three running sums of the tones at hz (1 to MostTones of them) moved down to 0 Hz, into
// work, for the points around x[i + 3 (sumLength - 1) / 2], i from 0 to count - 3 (sumLength - 1);
// returns how many points that is (0 when count is not longer than 3 (sumLength - 1)). work holds
// 2 hz.size() count values; a tone's sums are the same with or without a second tone.
std::size_t ToneSums(const std::int16_t *x, std::size_t count, std::span<const double> hz,
                     std::size_t sumLength, double *work);
// The same of samples held as doubles.
std::size_t ToneSums(const double *x, std::size_t count, std::span<const double> hz,
                     std::size_t sumLength, double *work);
// out[t][i] := the amplitude of tone t at point i of the sums ToneSums left in work for tones
// tones and sumLength, for i from from to to.
void ToneAmplitudes(const double *work, std::size_t tones, std::size_t sumLength, std::size_t from,
                    std::size_t to, double *const *out);
