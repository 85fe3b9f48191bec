// The engine's surroundings as the main window provides them, kept in memory:
// a transcript text that starts as ">", the AGC switch, every level written,
// and stamps from a fixed clock. Plus a helper that runs sound through an engine.
#pragma once

#include "dsp/DecodingEngine.h"
#include "dsp/EngineHost.h"
#include "tests/support/DtmfSynth.h"
#include "tests/support/FixedClock.h"

#include <string>
#include <vector>

class TMemoHost : public TEngineHost {
  public:
    bool AgcChecked() override { return Agc; }
    void SetLevel(std::int32_t position) override { Levels.push_back(position); }
    void AppendText(std::string_view text) override { Text.append(text); }
    void AddLine(std::string_view line) override;
    std::string StampText() override { return TimeStampText(Clock); }

    bool Agc = false;                 // the AGC switch
    std::string Text = ">";           // the transcript, lines joined by "\n"
    std::vector<std::int32_t> Levels; // every level handed to the meter
    TFixedClock Clock;                // where stamps take their time from
};

// The stamp text of the default fixed clock.
inline const char *FixedStamp = "05.03.2024 09:07:02";

// The bytes of one block as a capture buffer holds them.
std::span<const std::byte> AsBuffer(const TBlockSamples &block);
// Feeds every block and then two silent ones (so the last block is analysed); returns the keys
// written.
std::string FeedBlocks(TDecodingEngine &engine, const std::vector<TBlockSamples> &blocks);
// Decodes sound with a fresh engine (AGC and strict as given); returns the keys written.
std::string DecodeKeys(const TSignal &signal, bool agc = false, bool strict = false);
