// What the measurements and strict mode's checks share: the band they count
// in, and the envelopes' smoothing with the share of a level that makes an edge.
#pragma once

#include <cstdint>

constexpr double BandLowestHz = 140.0;   // rumble and mains hum below this do not count
constexpr double BandHighestHz = 2000.0; // the block filter clears above this (bin 44 and up)
constexpr std::int64_t MeasureEdgeTrim =
    96; // 2 ms at either end of a key stay out of its measurement

constexpr int EnvelopeSumLength = 161; // each of an envelope's three running sums: 3.3 ms
constexpr int EnvelopeReach = 3 * (EnvelopeSumLength - 1) / 2; // 240: samples either side a
                                                               // point's envelope covers
constexpr double EdgeShare = 0.5; // a tone sounds at half its level or more; its edges are there
