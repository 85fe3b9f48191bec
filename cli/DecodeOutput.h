// What ombrel-decode writes: the transcript as the window's memo would hold it,
// or one trace line per block; flushed as it happens, for the end of a pipe.
#pragma once

#include "dsp/DecodingEngine.h"
#include "dsp/EngineHost.h"
#include "dsp/TimeStamp.h"

#include <cstdint>
#include <cstdio>
#include <string>

// The position in a 48000 Hz stream after the given number of blocks, as "+hh:mm:ss.mmm".
std::string FilePositionText(std::int64_t blocks);

class TDecodeOutput : public TEngineHost {
  public:
    // Writes to out; stamps show the file position unless wallClock; trace replaces the transcript.
    TDecodeOutput(std::FILE *out, bool agc, bool wallClock, bool trace);

    // Starts the transcript with ">" or the trace with its header line.
    void Begin();
    // Runs one block of samples through engine and writes what it produced.
    void Feed(TDecodingEngine &engine, const TBlockSamples &block);
    // Ends the last line of the transcript.
    void End();
    // True when nothing written so far failed.
    bool Good() const { return std::ferror(Out) == 0; }

    // The --agc option.
    bool AgcChecked() override { return Agc; }
    // No meter here: the trace shows the level from the engine's report.
    void SetLevel(std::int32_t) override {}
    // Writes the text and flushes (nothing in trace mode).
    void AppendText(std::string_view text) override;
    // Writes a line break and the line, and flushes (nothing in trace mode).
    void AddLine(std::string_view line) override;
    // The local time, or with a file the position where the line is closed.
    std::string StampText() override;

  private:
    std::FILE *Out;          // where everything goes
    bool Agc;                // automatic scaling
    bool WallClock;          // stamps from the local clock rather than the position
    bool Trace;              // trace lines instead of the transcript
    std::int64_t Blocks = 0; // blocks fed so far, the current one included
    TLocalClock Clock;       // the time for wall-clock stamps
};
