// ombrel-decode --json: one JSON object per line, for programs. A key's object
// comes when the key is written, a line's when the line is closed; each is
// flushed at once. Times as the transcript gives them, and the wall clock also
// in ISO 8601 with milliseconds and the UTC offset.
#pragma once

#include <cstdio>
#include <string>

// A moment as the output shows it.
struct TStamp {
    std::string Text; // as the transcript shows it: local date and time, or a file position
    std::string Iso;  // the wall-clock time, e.g. "2024-05-01T21:07:33.250+02:00"; "" otherwise
};

// The local time now, both ways.
TStamp WallClockStamp();

class TJsonOutput {
  public:
    // Writes to out.
    explicit TJsonOutput(std::FILE *out);

    // A key written at the given time.
    void Key(char key, const TStamp &time);
    // The keys written since the last closed line were closed with the stamp.
    void Line(const TStamp &stamp);

  private:
    std::FILE *Out;   // where the objects go
    std::string Keys; // the keys of the open line
};
