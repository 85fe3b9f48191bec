// The transcript: each written key appended to the last line through the
// host, and the line closed with " : " and a time stamp once no key has come
// for the quiet time, with ">" on a new line.
#pragma once

#include "dsp/EngineHost.h"

#include <cstdint>

constexpr std::int32_t QuietWrap = 100; // QuietBlocks runs 0..100, then starts again
constexpr std::int32_t StampAfter = 50; // a stamp once QuietBlocks is past this

class TTranscript {
  public:
    // A transcript writing through host (which must outlive it).
    explicit TTranscript(TEngineHost &host) : Host(host) {}

    // Counts one more block without a key, 0 again after QuietWrap.
    void CountQuietBlock();
    // Appends key to the last line; the quiet time starts again.
    void WriteKey(char key);
    // Closes the line with a stamp when one is pending and quiet is past after; true when it did.
    bool StampIfDue(std::int32_t quiet, std::int32_t after);

    std::int32_t QuietBlocks() const { return Quiet; } // blocks since the last key, 0 to 100
    bool StampPending() const { return PendingStamp; } // a key was written since the last stamp

  private:
    TEngineHost &Host;         // transcript and stamp text
    std::int32_t Quiet = 0;    // blocks since the last written key
    bool PendingStamp = false; // a key was written since the last stamp
};
