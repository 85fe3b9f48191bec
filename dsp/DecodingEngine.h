// The decoding engine: turns recorded blocks into keys. Each block is filtered,
// scaled and staged; the block before it is analysed for a key, debounced, and
// the transcript is extended through the host. Strict mode, an object the
// engine holds only while it is on, analyses half-overlapped windows instead.
#pragma once

#include "dsp/Block.h"
#include "dsp/BlockHandler.h"
#include "dsp/EngineHost.h"
#include "dsp/EngineReport.h"
#include "dsp/KeyDebouncer.h"
#include "dsp/ToneBank.h"
#include "dsp/Transcript.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

class TStrictMode;

class TDecodingEngine {
  public:
    // An engine with all state zero, writing through host (which must outlive it).
    explicit TDecodingEngine(TEngineHost &host);
    ~TDecodingEngine();
    TDecodingEngine(const TDecodingEngine &) = delete; // strict mode works on its parts
    TDecodingEngine &operator=(const TDecodingEngine &) = delete;

    // Handles one filled buffer of 16-bit samples; at most BlockBytes bytes are used.
    void ProcessBlock(std::span<const std::byte> recorded);
    // Zeroes the sample stages and strict mode's windows; the debouncer, QuietBlocks, RawBlock
    // stay.
    void ClearHistory();
    // Debounces one block's character; returns the key to write, or ' '.
    char AcceptKey(char key) { return Debouncer.AcceptKey(key); }

    // Strict mode on or off (off by default): windows, and keys checked against speech and music.
    // Turned on, it starts afresh; turned off, all it kept is let go.
    void SetStrict(bool strict);
    // True when strict mode is on.
    bool Strict() const { return StrictMode != nullptr; }

    // What the last ProcessBlock did.
    const TBlockReport &LastBlock() const { return Report; }
    // The correlation sums of the eight tones for the block (strict: the window) analysed last.
    const TBlockToneSums &LastToneSums() const { return ToneSumsOfBlock; }

    const TBlockSamples &PreviousSamples() const { return Previous; } // the block analysed next
    const TBlockSamples &CurrentSamples() const { return Current; }   // the newest processed block
    const TBlockSamples &RawBlock() const { return Raw; }             // the newest recorded samples
    std::int32_t QuietBlocks() const { return Transcript.QuietBlocks(); } // blocks since a key
    char CandidateKey() const { return Debouncer.CandidateKey(); }        // being confirmed
    std::int32_t RepeatCount() const { return Debouncer.RepeatCount(); }  // repeats of it
    std::int32_t ChangeCount() const { return Debouncer.ChangeCount(); }  // back to 0 each call
    bool StampPending() const { return Transcript.StampPending(); } // a key since the last stamp

  private:
    // The previous block's key, debounced, and the transcript.
    void AnalyzeBlock();

    TEngineHost &Host;                       // AGC switch and level meter
    TBlockSamples Previous{};                // processed samples of the block before the newest
    TBlockSamples Current{};                 // processed samples of the newest block
    TBlockSamples Raw{};                     // recorded samples, kept from block to block
    TKeyDebouncer Debouncer;                 // CandidateKey, RepeatCount, ChangeCount
    TTranscript Transcript;                  // keys, stamps and QuietBlocks
    TBlockReport Report;                     // what the last block did
    TBlockToneSums ToneSumsOfBlock{};        // S and C of the eight tones, last analysed
    TBlockHandler Handler;                   // filter and scaling (after the small state: faster)
    std::unique_ptr<TStrictMode> StrictMode; // strict mode, while it is on
};
