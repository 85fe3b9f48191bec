// What ombrel-decode writes: the transcript as the window's memo would hold it,
// one trace line per block, one measurement line per key, or JSON lines;
// flushed as it happens, for the end of a pipe.
#pragma once

#include "cli/JsonOutput.h"
#include "cli/MeasureOutput.h"

#include "dsp/DecodingEngine.h"
#include "dsp/EngineHost.h"

#include <cstdint>
#include <cstdio>
#include <string>

// The position in a 48000 Hz stream after the given number of blocks, as "+hh:mm:ss.mmm".
std::string FilePositionText(std::int64_t blocks);

// What ombrel-decode prints.
enum class TOutputKind {
    Transcript, // the keys and stamps as the window's memo holds them
    Trace,      // one line per block
    Measure,    // one line per key with its timing, frequencies and levels
    Json,       // one JSON object per key and per closed line
};

class TDecodeOutput : public TEngineHost {
  public:
    // Writes the given kind to out; stamps show the file position unless wallClock; the trace has
    // one line per window when windows (strict mode), else one per block.
    TDecodeOutput(std::FILE *out, bool agc, bool wallClock, TOutputKind kind, bool windows = false);

    // Starts the transcript with ">", or the trace or the table with its header line.
    void Begin();
    // Runs one block of samples through engine and writes what it produced.
    void Feed(TDecodingEngine &engine, const TBlockSamples &block);
    // True when every key written so far has been printed in full (always, but for the table
    // and the JSON lines).
    bool Settled() const { return Measure.Settled() && Json.Settled(); }
    // Ends the last line of the transcript.
    void End();
    // True when nothing written so far failed.
    bool Good() const { return std::ferror(Out) == 0; }

    // The --agc option.
    bool AgcChecked() override { return Agc; }
    // No meter here: the trace shows the level from the engine's report.
    void SetLevel(std::int32_t) override {}
    // Writes the text and flushes (only in the transcript); in JSON a key's object.
    void AppendText(std::string_view text) override;
    // Writes a line break and the line, and flushes (only in the transcript); in JSON the
    // closed line's object.
    void AddLine(std::string_view line) override;
    // The local time, or with a file the position where the line is closed.
    std::string StampText() override;

  private:
    // The local time, or with a file the position after the blocks fed so far.
    TStamp Now() const;

    std::FILE *Out;          // where everything goes
    bool Agc;                // automatic scaling
    bool WallClock;          // stamps from the local clock rather than the position
    TOutputKind Kind;        // what is printed
    bool Windows;            // the trace shows windows rather than blocks
    TMeasureOutput Measure;  // the table of keys, when that is printed
    TJsonOutput Json;        // the JSON lines, when those are printed
    std::int64_t Blocks = 0; // blocks fed so far, the current one included
    TStamp LastStamp;        // the stamp of the line being closed
};
