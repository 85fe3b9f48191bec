// The decoding engine: turns recorded blocks into keys. Each block is filtered,
// scaled and staged; the block before it is analysed for a key, debounced, and
// the transcript is extended through the host. Strict mode analyses
// half-overlapped windows instead and confirms each key in the signal.
#pragma once

#include "dsp/BandFilter.h"
#include "dsp/Block.h"
#include "dsp/EngineHost.h"
#include "dsp/ToneBank.h"
#include "dsp/ToneDetector.h"
#include "dsp/strict/KeyConfirm.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

// A key written by one call of ProcessBlock, and the stretch of samples it was detected in.
struct TWrittenKey {
    char Key = ' '; // the key
    std::int32_t SamplesSinceStretch =
        0;                          // from the stretch's end to the end of the block processed
    std::int32_t StretchLength = 0; // samples in the stretch
};

// One window of strict mode, which analyses 1024 samples every 512.
struct TWindowReport {
    std::int64_t Start = 0; // the window's first sample, counted from the first block processed
    std::int32_t Peak = 0;  // the window's largest processed magnitude
    char Found = ' ';       // the detector's character, before the strict checks
    char Detected = ' ';    // the character after the strict checks
    char Written = ' ';     // the key written after this window, ' ' for none
    bool Stamped = false;   // this window closed the line with a time stamp
};

// What one call of ProcessBlock did.
struct TBlockReport {
    std::int32_t Peak = 0; // the value handed to the level meter
    char Detected = ' ';   // the character found in the previous block (strict: the last window)
    char Written = ' ';    // the key written to the transcript (strict: the last), ' ' for none
    bool Stamped = false;  // this block closed the line with a time stamp
    std::array<TWrittenKey, 4> Keys{};      // every key written, in order
    int KeyCount = 0;                       // entries of Keys in use
    std::array<TWindowReport, 2> Windows{}; // strict mode: the windows analysed, in order
    int WindowCount = 0;                    // entries of Windows in use (0 in faithful mode)
};

class TDecodingEngine {
  public:
    // An engine with all state zero, writing through host (which must outlive it).
    explicit TDecodingEngine(TEngineHost &host);

    // Handles one filled buffer of 16-bit samples; at most BlockBytes bytes are used.
    void ProcessBlock(std::span<const std::byte> recorded);
    // Zeroes the sample stages and strict mode's windows; the debouncer, QuietBlocks, RawBlock
    // stay.
    void ClearHistory();
    // Debounces one block's character; returns the key to write, or ' '.
    char AcceptKey(char key);

    // Strict mode on or off (off by default): windows, and keys checked against speech and music.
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
    // The ranked tone levels of samples; keeps their sums for LastToneSums.
    TToneRanking RankBlock(const TBlockSamples &samples);
    // The eight tone levels of the block analysed last.
    std::array<double, 8> ToneLevels() const;
    void AnalyzeBlock();
    // Strict mode's two windows of the newest block, with the scale chosen by agc.
    void AnalyzeWindows(bool agc);
    // One window of strict mode: samples are processed, twoBack the window two hops before.
    void AnalyzeWindow(const TBlockSamples &samples, const TBlockSamples &twoBack,
                       std::int64_t start, std::int32_t peak);
    // Appends the key to the transcript and notes it in the report.
    void WriteKey(char key, std::int32_t back, std::int32_t length);
    // Closes the line with a stamp when it is due after quiet units; true when it did.
    bool StampIfDue(std::int32_t quiet, std::int32_t after);
    // True when key, delivered now, would make the debouncer write it.
    bool WouldWrite(char key) const;

    TEngineHost &Host;                // AGC switch, level meter, transcript, stamp
    TBlockSamples Previous{};         // processed samples of the block before the newest
    TBlockSamples Current{};          // processed samples of the newest block
    TBlockSamples Raw{};              // recorded samples, kept from block to block
    std::int32_t Quiet = 0;           // blocks since the last written key
    char Candidate = '\0';            // the character the last block delivered
    std::int32_t Repeats = 0;         // further blocks that repeated Candidate
    std::int32_t Changes = 0;         // blocks that disagreed with Candidate
    bool PendingStamp = false;        // a key was written since the last stamp
    bool StrictOn = false;            // strict mode: windows and the checks against false keys
    TBlockReport Report;              // what the last block did
    TBlockToneSums ToneSumsOfBlock{}; // S and C of the eight tones, last analysed block
    TBandFilter Filter;               // the FFT filter with its scratch arrays
    TBlockValues Filtered{};          // scratch of one block: the filtered signal
    TBlockSamples RawBefore{};        // strict: the recorded samples of the block before
    TBlockSamples Middle{};           // strict: the window across the last two blocks, processed
    TBlockSamples MiddleBefore{};     // strict: the same window one block earlier
    std::int32_t QuietWindows = 0;    // strict: windows since the last written key
    TKeyConfirm Confirm;              // strict: each key checked in the recorded signal
    int PassedOver = 0;               // strict: empty windows just passed over, for Candidate
};
