// The measurement of every key the engine writes: where its tones begin and how
// long they last, the gap before it, each tone's frequency, deviation and
// level, and the twist, handed out as soon as the key's tones have ended.
#pragma once

#include "dsp/Block.h"
#include "dsp/EngineReport.h"
#include "dsp/measure/KeyTrack.h"
#include "dsp/measure/SampleHistory.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// What was measured of one written key; a field is empty where nothing could be measured. All
// fields are empty but Key when the key's two tones never stood out together in the signal.
struct TKeyMeasurement {
    char Key = ' ';                   // the key written
    std::optional<double> StartMs;    // where both tones sound together, from the input's start
    std::optional<double> DurationMs; // how long they sound together
    std::optional<double> GapMs;      // from the end of the tones measured before; empty for the
                                      // first key and for a key that began before those ended
    std::optional<double> LowHz;      // the row tone's frequency, empty when no peak was found
    std::optional<double> HighHz;     // the column tone's frequency, likewise
    std::optional<double> LowDevPct;  // the row tone's signed deviation from nominal, percent
    std::optional<double> HighDevPct; // the column tone's, likewise
    std::optional<double> LowDbfs;    // the row tone's level against a full-scale sine
    std::optional<double> HighDbfs;   // the column tone's, likewise
    std::optional<double> TwistDb;    // high minus low, when both were measured
};

class TKeyMeasure {
  public:
    TKeyMeasure();
    TKeyMeasure(const TKeyMeasure &) = delete; // its tracks work in its own scratch
    TKeyMeasure &operator=(const TKeyMeasure &) = delete;

    // Takes a block as recorded (before any scaling) and the engine's report of it; returns the
    // keys whose tones have now ended, in the order they ended (valid until the next call). A key
    // written again while its tones still sound is measured as that same tone.
    std::span<const TKeyMeasurement> Feed(const TBlockSamples &recorded,
                                          const TBlockReport &report);
    // True when no written key is still sounding.
    bool Settled() const { return Followed.empty(); }

  private:
    struct TFollowed {
        char Key;        // the key written
        TKeyTrack Track; // its tones in the signal
        int Writings;    // how often the engine wrote it for these tones
    };
    // Hands out the followed keys whose tones have ended, in the order of their ends.
    void HandOutEnded();
    // Measures a key whose tones have ended and hands it out once per writing.
    void HandOut(const TFollowed &f);

    TTrackScratch Scratch;                   // where every track works
    TSampleHistory History;                  // the recent samples as recorded
    std::vector<TFollowed> Followed;         // written keys whose tones still sound
    std::vector<TKeyMeasurement> Done;       // what the last Feed hands out
    std::vector<std::int16_t> Samples;       // scratch: the stretch a key is measured on
    std::optional<std::int64_t> PreviousEnd; // the latest end of the tones handed out so far
};
