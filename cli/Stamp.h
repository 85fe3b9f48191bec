// The moments ombrel-decode's outputs show: the local time, as the transcript
// stamps it and in ISO 8601, or the position in a file.
#pragma once

#include <cstdint>
#include <string>

// A moment as the outputs show it.
struct TStamp {
    std::string Text; // as the transcript shows it: local date and time, or a file position
    std::string Iso;  // the wall-clock time, e.g. "2024-05-01T21:07:33.250+02:00"; "" otherwise
};

// The local time now, both ways.
TStamp WallClockStamp();
// The position in a 48000 Hz stream after the given number of blocks, as "+hh:mm:ss.mmm".
std::string FilePositionText(std::int64_t blocks);
