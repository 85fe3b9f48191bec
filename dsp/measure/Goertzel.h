// The power of a stretch of samples at chosen frequencies, by Goertzel's
// recurrence, many frequencies side by side; and the Hann window the stretch
// is looked at through.
#pragma once

#include <cstddef>
#include <cstdint>

// x times the Hann window of count points, 0.5 - 0.5 cos(2 pi (n + 0.5) / count), into out;
// returns the window's sum.
double HannWindowed(const std::int16_t *x, std::size_t count, double *out);
// |sum of x[n] e^(-i 2 pi hz[k] n / 48000)|^2 for each of the count frequencies hz, into power.
void GoertzelPowers(const double *x, int length, const double *hz, int count, double *power);
