// Where a key's two tones sound unbroken in a stretch of recorded samples, so
// that they are measured there: a dip of a lost codec frame inside the stretch,
// under a Hann window, splits each tone's peak in two, a few percent either side.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

// The longest run of x (from, to) where both tones, lowHz and highHz, stand at half their level
// or more, a tone's level being the most it holds for 10 ms (a codec's overshoot at the onset is
// shorter); taken to an end of x where it reaches the last point an envelope covers there. The
// whole of x when that run is shorter than 10 ms, or x too short for an envelope.
std::pair<std::size_t, std::size_t> CleanStretch(std::span<const std::int16_t> x, double lowHz,
                                                 double highHz);
// The longest run of an envelope's points where both tones, low and high, stand at their levels
// or more, as a stretch of the count samples the envelope follows (point i lies at sample i +
// EnvelopeReach), taken to an end of them where it reaches the first or last point; the whole of
// them when that run is shorter than 10 ms.
std::pair<std::size_t, std::size_t> SoundingRun(const double *low, const double *high,
                                                std::size_t points, double lowLevel,
                                                double highLevel, std::size_t count);
