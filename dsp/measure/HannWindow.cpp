// The centred window turns a unit vector a step at a time rather than taking
// a cosine for every point.
#include "dsp/measure/HannWindow.h"

#include "dsp/Block.h"

#include <cmath>

double PeriodicHann(int n, int count) { return 0.5 - 0.5 * std::cos(TwoPi * n / count); }

double CentredHannWindowed(const std::int16_t *x, std::size_t count, double *out) {
    const double step = TwoPi / static_cast<double>(count);
    const double turnCos = std::cos(step), turnSin = std::sin(step);
    double c = std::cos(0.5 * step), s = std::sin(0.5 * step), sum = 0.0;
    for (std::size_t n = 0; n < count; ++n) {
        const double w = 0.5 - 0.5 * c;
        out[n] = x[n] * w;
        sum += w;
        const double next = c * turnCos - s * turnSin;
        s = s * turnCos + c * turnSin;
        c = next;
    }
    return sum;
}
