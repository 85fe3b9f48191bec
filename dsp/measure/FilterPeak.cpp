// A parabola through three points one step apart has its vertex at
// (below - above) / 2 (below - 2 at + above) from the middle one; it is a peak
// only where the three bend down.
#include "dsp/measure/FilterPeak.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double TinyPower = 1e-300; // keeps the logarithm finite on silence

double Scaled(double power, TPeakScale scale) {
    return scale == TPeakScale::Magnitude ? std::sqrt(power) : std::log(std::max(power, TinyPower));
}

} // namespace

TFilterPeak StrongestFilter(std::span<const double> powers, TPeakScale scale) {
    TFilterPeak peak;
    peak.Index = static_cast<int>(std::max_element(powers.begin(), powers.end()) - powers.begin());
    const auto last = static_cast<int>(powers.size()) - 1;
    if (peak.Index > 0 && peak.Index < last) {
        const double below = Scaled(powers[peak.Index - 1], scale);
        const double at = Scaled(powers[peak.Index], scale);
        const double above = Scaled(powers[peak.Index + 1], scale);
        const double curvature = below - 2.0 * at + above;
        peak.Offset = curvature < 0.0 ? 0.5 * (below - above) / curvature : 0.0;
    }
    return peak;
}
