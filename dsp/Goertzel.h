// The power of a stretch of samples at chosen frequencies, by Goertzel's
// recurrence, many frequencies side by side.
#pragma once

// |sum of x[n] e^(-i 2 pi hz[k] n / 48000)|^2 for each of the count frequencies hz, into power.
void GoertzelPowers(const double *x, int length, const double *hz, int count, double *power);
