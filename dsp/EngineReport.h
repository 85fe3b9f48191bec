// What one call of the engine's ProcessBlock did, for the decoder's trace and
// measurement: the level, the characters found, the keys written and where
// they were detected, and in strict mode each window analysed.
#pragma once

#include <array>
#include <cstdint>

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

    // Notes a key written; keys beyond the room of Keys count only as Written.
    void NoteKey(const TWrittenKey &key) {
        Written = key.Key;
        if (KeyCount < static_cast<int>(Keys.size())) {
            Keys[KeyCount++] = key;
        }
    }
};
