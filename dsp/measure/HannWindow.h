// The two Hann windows the measurements look through. They differ on purpose:
// the periodic one is the transform's own (zero at the first point, its bins
// orthogonal), the centred one is sampled at the middle of each sample, so it
// is symmetric over the stretch and no sample at either end is lost to a zero.
#pragma once

#include <cstddef>
#include <cstdint>

// The periodic Hann window of count points at point n: 0.5 - 0.5 cos(2 pi n / count).
double PeriodicHann(int n, int count);
// x times the centred Hann window of count points, 0.5 - 0.5 cos(2 pi (n + 0.5) / count), into
// out; returns the window's sum.
double CentredHannWindowed(const std::int16_t *x, std::size_t count, double *out);
