// The strongest of a row of filters a fixed step apart, refined between its
// neighbours by the vertex of a parabola through their three values.
#pragma once

#include <span>

// What the parabola goes through: the filters' magnitudes (the square roots of their powers), or
// the logarithms of their powers, which fit a main lobe's top more closely.
enum class TPeakScale { Magnitude, LogPower };

// The strongest filter and where the peak lies from it.
struct TFilterPeak {
    int Index = 0;     // the first filter of the largest power
    double Offset = 0; // from Index to the refined peak, in steps: -0.5 to 0.5; 0 at either end
};

// The peak of powers (at least one), refined on scale.
TFilterPeak StrongestFilter(std::span<const double> powers, TPeakScale scale);
