// Decoding for ombrel-decode: one engine on one input, its transcript turned
// into events for an output, and the written keys measured when the output
// wants it.
#pragma once

#include "cli/DecodeOutput.h"

#include "dsp/Block.h"
#include "dsp/DecodingEngine.h"
#include "dsp/EngineHost.h"
#include "dsp/measure/KeyMeasure.h"

#include <cstdint>
#include <memory>
#include <optional>

class TDecoder final : TEngineHost {
  public:
    // Tells output what an engine does with the blocks fed; scaling automatic when agc; stamps
    // from the local clock when wallClock, else the position in the input; strict mode when
    // strict. output must outlive the decoder.
    TDecoder(TDecodeOutput &output, bool agc, bool wallClock, bool strict);
    TDecoder(const TDecoder &) = delete;
    TDecoder &operator=(const TDecoder &) = delete;

    // Runs one block through the engine and tells the output what came of it.
    void Feed(const TBlockSamples &block);
    // Feeds silence until the last key is written, measured and its line stamped.
    void Finish();

  private:
    bool AgcChecked() override { return Agc; }
    // No meter here: the trace shows the level from the engine's report.
    void SetLevel(std::int32_t) override {}
    // The transcript is the output's to write, from the events; the engine's text is not needed.
    void AppendText(std::string_view) override {}
    void AddLine(std::string_view) override {}
    // Takes note of the line the engine closes, and gives the stamp's text.
    std::string StampText() override;
    // The local time, or the position after the blocks fed so far.
    TStamp Now() const;

    TDecodeOutput &Output;                // where the events go
    bool Agc;                             // automatic scaling
    bool WallClock;                       // stamps from the local clock rather than the position
    TDecodingEngine Engine;               // the decoding
    std::unique_ptr<TKeyMeasure> Measure; // the written keys followed, when the output wants it
    std::int64_t Blocks = 0;              // blocks fed so far, the current one included
    std::optional<TStamp> Closed;         // the line closed in the current block, if any
    int ClosedAfter = 0;                  // keys of the current block written before it closed
};
