// The power of a stretch of samples at chosen frequencies by Goertzel's
// recurrence: one frequency at a time, or many side by side.
#pragma once

#include <span>

// |sum of x[n] e^(-i 2 pi hz n / 48000)|^2 over the samples x.
double GoertzelPower(std::span<const double> x, double hz);
// GoertzelPower of the first length samples of x for each of the count frequencies hz, into power.
void GoertzelPowers(const double *x, int length, const double *hz, int count, double *power);
