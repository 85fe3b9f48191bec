// The amplitude envelope of one tone in recorded samples: the samples moved down
// by the tone's frequency (complex demodulation), then smoothed by three running
// sums, a symmetric window whose edge response crosses half the level where a
// tone starts or stops.
#pragma once

#include <cstddef>
#include <cstdint>

// out[i] := the amplitude of the tone at hz around x[i + 3 (sumLength - 1) / 2], for every i
// from 0 to count - 3 (sumLength - 1); returns how many values that is (0 when count is not
// longer than 3 (sumLength - 1)). re and im are scratch; out, re and im hold count values.
std::size_t ToneEnvelope(const std::int16_t *x, std::size_t count, double hz, std::size_t sumLength,
                         double *out, double *re, double *im);
// The same of samples held as doubles.
std::size_t ToneEnvelope(const double *x, std::size_t count, double hz, std::size_t sumLength,
                         double *out, double *re, double *im);
