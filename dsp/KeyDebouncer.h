// The key debouncer: a key is written once, in the second consecutive block
// (or window) that shows it, however long it sounds.
#pragma once

#include <cstdint>

class TKeyDebouncer {
  public:
    // Debounces one block's character; returns the key to write, or ' '.
    char AcceptKey(char key);
    // True when key, delivered now, would make AcceptKey write it.
    bool WouldWrite(char key) const;

    char CandidateKey() const { return Candidate; }      // the character being confirmed
    std::int32_t RepeatCount() const { return Repeats; } // repeats of CandidateKey
    std::int32_t ChangeCount() const { return Changes; } // disagreeing blocks, back to 0 each call

  private:
    char Candidate = '\0';    // the character the last block delivered
    std::int32_t Repeats = 0; // further blocks that repeated Candidate
    std::int32_t Changes = 0; // blocks that disagreed with Candidate
};
