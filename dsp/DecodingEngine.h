// The decoding engine: turns recorded blocks into keys. Each block is filtered,
// scaled and staged; the block before it is analysed for a key, debounced, and
// the transcript is extended through the host.
#pragma once

#include "dsp/BandFilter.h"
#include "dsp/Block.h"
#include "dsp/EngineHost.h"
#include "dsp/ToneBank.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

// What one call of ProcessBlock did.
struct TBlockReport {
    std::int32_t Peak = 0;    // the value handed to the level meter
    char Detected = ' ';      // the character found in the previous block (after the strict check)
    char Written = ' ';       // the key written to the transcript, ' ' for none
    bool Stamped = false;     // this block closed the line with a time stamp
    std::int32_t KeyBack = 0; // the written key was detected in the KeyLength samples that end
    std::int32_t KeyLength = 0; // KeyBack samples before the end of this block
};

class TDecodingEngine {
  public:
    // An engine with all state zero, writing through host (which must outlive it).
    explicit TDecodingEngine(TEngineHost &host);

    // Handles one filled buffer of 16-bit samples; at most BlockBytes bytes are used.
    void ProcessBlock(std::span<const std::byte> recorded);
    // Zeroes both sample stages; the debouncer, QuietBlocks and RawBlock stay.
    void ClearHistory();
    // Debounces one block's character; returns the key to write, or ' '.
    char AcceptKey(char key);

    // Strict mode on or off (off by default): drops keys with a third component or off-pitch tones.
    void SetStrict(bool strict);
    // True when strict mode is on.
    bool Strict() const { return StrictOn; }

    // What the last ProcessBlock did.
    const TBlockReport &LastBlock() const { return Report; }
    // The correlation sums of the eight tones for the block analysed last.
    const TBlockToneSums &LastToneSums() const { return ToneSumsOfBlock; }

    const TBlockSamples &PreviousSamples() const { return Previous; } // the block analysed next
    const TBlockSamples &CurrentSamples() const { return Current; }   // the newest processed block
    const TBlockSamples &RawBlock() const { return Raw; }             // the newest recorded samples
    std::int32_t QuietBlocks() const { return Quiet; }   // blocks since the last key, 0 to 100
    char CandidateKey() const { return Candidate; }      // the character being confirmed
    std::int32_t RepeatCount() const { return Repeats; } // repeats of CandidateKey
    std::int32_t ChangeCount() const { return Changes; } // disagreeing blocks, back to 0 each call
    bool StampPending() const { return PendingStamp; }   // a key was written since the last stamp

  private:
    void AnalyzeBlock();
    // True when key, delivered now, would make the debouncer write it.
    bool WouldWrite(char key) const;

    TEngineHost &Host;                // AGC switch, level meter, transcript, stamp
    TBlockSamples Analysed{};         // the block analysed the time before, for the frequency check
    TBlockSamples Previous{};         // processed samples of the block before the newest
    TBlockSamples Current{};          // processed samples of the newest block
    TBlockSamples Raw{};              // recorded samples, kept from block to block
    std::int32_t Quiet = 0;           // blocks since the last written key
    char Candidate = '\0';            // the character the last block delivered
    std::int32_t Repeats = 0;         // further blocks that repeated Candidate
    std::int32_t Changes = 0;         // blocks that disagreed with Candidate
    bool PendingStamp = false;        // a key was written since the last stamp
    bool StrictOn = false;            // reject keys with a strong third component
    TBlockReport Report;              // what the last block did
    TBlockToneSums ToneSumsOfBlock{}; // S and C of the eight tones, last analysed block
    TBandFilter Filter;               // the FFT filter with its scratch arrays
    TBlockValues Filtered{};          // scratch of one block: the filtered signal
};
