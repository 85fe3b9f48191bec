// ombrel-decode --measure: one tab-separated line per written key with where its
// tones begin and how long they last, the gap before it, each tone's frequency,
// deviation and level, and the twist; written as soon as the key has ended.
#pragma once

#include "dsp/Block.h"
#include "dsp/DecodingEngine.h"
#include "dsp/KeyTrack.h"
#include "dsp/SampleHistory.h"

#include <cstdint>
#include <cstdio>
#include <deque>
#include <optional>

class TMeasureOutput {
  public:
    // Writes to out.
    explicit TMeasureOutput(std::FILE *out);

    // Writes the header line.
    void Begin();
    // Takes the block just handed to the engine and what the engine did with it; writes the lines
    // of the keys that have ended.
    void Feed(const TBlockSamples &recorded, const TBlockReport &report);
    // True when no written key is still waiting for its tones to end.
    bool Settled() const { return Waiting.empty(); }

  private:
    struct TWaiting {
        char Key;        // the key written
        TKeyTrack Track; // its tones in the signal
        bool Found;      // the tones were found sounding together
    };
    // Measures the key and writes its line.
    void Write(const TWaiting &w);

    std::FILE *Out;                          // where the table goes
    TSampleHistory History;                  // the recent samples as recorded
    std::deque<TWaiting> Waiting;            // written keys whose tones have not ended yet
    std::optional<std::int64_t> PreviousEnd; // one past the last sample of the key before
};
