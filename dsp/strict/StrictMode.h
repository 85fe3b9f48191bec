// Strict mode: the engine's alternative to analysing the previous block. Each
// block completes two windows of 1024 samples half a block apart, each judged
// on its own (WindowJudge); what the windows show goes through the same key
// debouncer and transcript, and every key is confirmed in the signal first.
#pragma once

#include "dsp/Block.h"
#include "dsp/BlockHandler.h"
#include "dsp/EngineReport.h"
#include "dsp/KeyDebouncer.h"
#include "dsp/ToneBank.h"
#include "dsp/Transcript.h"
#include "dsp/strict/KeyConfirm.h"
#include "dsp/strict/SubAudibleTone.h"

#include <cstdint>

// What strict mode works with of the engine's chain; the parts must outlive it.
struct TStrictChain {
    TKeyDebouncer &Debouncer; // takes each window's character
    TTranscript &Transcript;  // where keys and stamps are written
    TBlockReport &Report;     // what the block did, with its windows
    TBlockToneSums &ToneSums; // the sums of the window analysed last
};

// The newest block as the engine holds it once it has processed it.
struct TStrictBlock {
    const TBlockSamples &Raw;      // as recorded
    const TBlockSamples &Previous; // the block before, processed
    const TBlockSamples &Current;  // this block, processed
    std::int32_t Peak;             // this block's largest processed magnitude
    bool Agc;                      // the AGC switch, as read for this block
};

class TStrictMode {
  public:
    // Strict mode over the engine's chain.
    explicit TStrictMode(const TStrictChain &chain) : Chain(chain) {}

    // Analyses the windows the newest block completes and writes what they decide.
    void AnalyzeBlock(const TStrictBlock &block);
    // Zeroes the samples kept for the next block's windows, as the engine zeroes its stages.
    void ClearHistory();

  private:
    // One window: its processed samples, the 1024 processed samples just before them, its first
    // sample and its peak.
    struct TWindow {
        const TBlockSamples &Samples;
        const TBlockSamples &Before;
        std::int64_t Start;
        std::int32_t Peak;
    };
    // Judges one window, reports it, and decides what to write.
    void AnalyzeWindow(const TWindow &window);
    // After a window whose character is detected: the keys to write, held or passed over, and
    // the stamp when it is due; noted in report.
    void Decide(const TWindow &window, char detected, TWindowReport &report);
    // Writes a key the confirmation gives and notes it in report.
    void Write(const TConfirmedKey &key, TWindowReport &report);
    // True when detected is an empty window that may be skipped between sightings of the
    // candidate, which has been seen once.
    bool SkipsEmptyWindow(char detected) const;

    TStrictChain Chain;                 // the engine's debouncer, transcript, report and sums
    TBlockHandler Handler;              // filters and scales the window across two blocks
    TBlockSamples PreviousRaw{};        // the recorded samples of the block before
    TBlockSamples AcrossBlocks{};       // the window across the last two blocks, processed
    TBlockSamples AcrossBlocksBefore{}; // the same window one block earlier
    std::int32_t QuietWindows = 0;      // windows since the last written key
    TKeyConfirm Confirm;                // each key checked in the recorded signal
    TSubAudibleTone SubAudible;         // a radio's sub-audible tone under the windows
    int SkippedWindows = 0;             // empty windows skipped since the candidate was seen
};
