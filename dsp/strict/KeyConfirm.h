// Strict mode's last word on a key the debouncer wants to write, from the
// recorded signal itself: its two tones must have sounded together for 20 ms
// and be no voice's harmonics, a key seen in one window only must stand alone
// over its whole length, and a tone that only dipped for a moment, or that
// another key sounded over, is not written a second time.
#pragma once

#include "dsp/measure/KeyTrack.h"
#include "dsp/measure/SampleHistory.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>

constexpr int MinimumKeySamples = 960; // 20 ms: shorter tone pairs are never keys

// A key to write and where it was detected.
struct TConfirmedKey {
    char Key;          // the key
    std::int64_t From; // first sample of the stretch it was detected in
    std::int64_t To;   // one past its last sample
};

class TKeyConfirm {
  public:
    TKeyConfirm();
    TKeyConfirm(const TKeyConfirm &) = delete; // its tracks work in its own scratch
    TKeyConfirm &operator=(const TKeyConfirm &) = delete;

    // Takes newly recorded samples and follows the tones of the keys in hand into them.
    void Record(std::span<const std::int16_t> samples);
    // One past the number of the newest recorded sample.
    std::int64_t End() const { return History.End(); }
    // Decides on a key detected in from..to: write it now, refuse it, or hold it until its tones
    // have lasted 20 ms (then Release gives it). 20 ms are measured between the tones' edges as
    // --measure finds them.
    std::optional<TConfirmedKey> Confirm(char key, std::int64_t from, std::int64_t to);
    // Decides on a key detected in from..to and in no window beside it: held until its tones
    // have ended (then Release gives it), and written only if they lasted 20 ms and pass the
    // lone key's check (LoneKeyCheck).
    std::optional<TConfirmedKey> ConfirmSeenOnce(char key, std::int64_t from, std::int64_t to);
    // The held key once its tones have lasted 20 ms, in a window that still shows it (detected)
    // or when they have ended (a key seen once: when they have ended); given once; or nothing. A
    // held key whose tones end shorter is dropped. A key that passed the checks while its tones
    // were younger than 40 ms comes first: once they have lasted 40 ms or ended, it is given if
    // the whole key's check passes again over all of them.
    std::optional<TConfirmedKey> Release(char detected);

  private:
    struct TInHand {
        TConfirmedKey Key; // the key and where it was detected
        TKeyTrack Track;   // its tones in the signal
        bool SeenOnce;     // detected in one window only
    };
    // Follows a candidate's tones and writes, holds or refuses it.
    std::optional<TConfirmedKey> Consider(TInHand candidate);
    // Writes key if its tones lasted 20 ms and pass the checks of the whole signal (or holds it
    // in Young while they are younger than 40 ms); else nothing.
    std::optional<TConfirmedKey> Decide(const TInHand &key);
    // Writes the young key once its tones have lasted 40 ms or ended and still pass the whole
    // key's check over all of them; else nothing.
    std::optional<TConfirmedKey> ReleaseYoung();
    // Notes that key was written, and follows its tones while they sound.
    void Written(const TInHand &key);
    // The first samples of key's tones, at most count of them, copied into the scratch.
    std::span<const std::int16_t> TonesOf(const TInHand &key, std::int64_t count);
    // The last written key of the same key character as key.
    std::optional<TInHand> &LastWrittenOf(char key);

    TTrackScratch Scratch;       // where every track works
    TSampleHistory History;      // the recent recorded samples
    std::optional<TInHand> Held; // a key waiting for its tones to last 20 ms
    // A key that passed the checks young, waiting for its tones to last 40 ms: a voice's pitch
    // glides, so the harmonics that read as a key's tones over 20 ms drift off over 40, while a
    // key's tones stay where they are.
    std::optional<TInHand> Young;
    // Each key's last writing with its tones, kept once they ended: a window that still shows them
    // after a dip longer than the track bridges is the same tone, not a new key.
    std::array<std::optional<TInHand>, 16> LastWritten;
};
