// ombrel-decode --json: one JSON object per line, for programs. A key's object
// comes once its tones have ended, with the fields measured of it; a line's
// when the line is closed, after its keys'; each is flushed at once. Times as
// the transcript gives them, the wall clock also in ISO 8601 with the offset.
#pragma once

#include "dsp/Block.h"
#include "dsp/DecodingEngine.h"
#include "dsp/measure/KeyMeasure.h"

#include <cstdio>
#include <deque>
#include <optional>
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
    explicit TJsonOutput(std::FILE *out) : Out(out) {}

    // A key written at the given time; its object waits for its measurement.
    void Key(char key, const TStamp &time);
    // The keys written since the last closed line were closed with the stamp.
    void Line(const TStamp &stamp);
    // Takes the block just handed to the engine and what the engine did with it; writes the
    // objects that no longer wait for a measurement.
    void Feed(const TBlockSamples &recorded, const TBlockReport &report);
    // True when every object has been written.
    bool Settled() const { return Pending.empty(); }

  private:
    // An object not written yet: a key or a closed line.
    struct TPending {
        char Key;                                // the key, or ' ' for a line
        std::string Keys;                        // a line's keys
        TStamp Time;                             // when the key was written or the line closed
        bool Ready;                              // a line, or a key with its measurement
        std::optional<TKeyMeasurement> Measured; // what was measured of the key
    };
    // Writes the objects at the front that are ready.
    void WriteReady();

    std::FILE *Out;               // where the objects go
    std::string Keys;             // the keys of the open line
    TKeyMeasure Measure;          // the written keys, followed and measured
    std::deque<TPending> Pending; // objects in the order of the transcript
};
