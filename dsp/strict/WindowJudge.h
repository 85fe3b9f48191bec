// Strict mode's judgement of one window on its own: the detector's character,
// a key found by its groups where the ranking sees none, and the checks that
// turn a key that speech or music made into nothing.
#pragma once

#include "dsp/Block.h"
#include "dsp/KeyDebouncer.h"
#include "dsp/ToneBank.h"
#include "dsp/strict/SubAudibleTone.h"

// What one window shows.
struct TWindowVerdict {
    char Found = ' ';    // the detector's character
    char Detected = ' '; // the character after the checks: ' ' where they refused the key found
};

// Judges the processed samples of a window, before being the 1024 processed samples just before
// them; the frequency check runs only on a key that debouncer would write now; subAudible tells
// whether a radio's sub-audible tone sounds under the window (asked only where a key is
// checked). sums := the window's tone sums.
TWindowVerdict JudgeWindow(const TBlockSamples &samples, const TBlockSamples &before,
                           const TKeyDebouncer &debouncer, const TSubAudibleTone &subAudible,
                           TBlockToneSums &sums);
