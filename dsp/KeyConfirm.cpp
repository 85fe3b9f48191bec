// A key's tones are followed in the signal from where the debouncer found them;
// the same key is one tone as long as its envelope never stays below half its
// level for longer than a bridged dip, whatever the blocks or windows showed.
#include "dsp/KeyConfirm.h"

#include "dsp/ToneDetector.h"

namespace {

constexpr std::size_t HistorySamples = 1 << 17; // about 2.7 s, more than a tone is looked back

TKeyTrack TrackOf(char key) {
    const auto [low, high] = KeyToneIndices(key);
    return TKeyTrack(ToneFrequencies[low], ToneFrequencies[high]);
}

} // namespace

TKeyConfirm::TKeyConfirm() : History(HistorySamples) {}

void TKeyConfirm::Record(std::span<const std::int16_t> samples) {
    History.Append(samples);
    if (Held) {
        Held->Track.Advance(History);
    }
    if (Sounding) {
        Sounding->Track.Advance(History);
        if (Sounding->Track.Ended()) {
            Sounding.reset();
        }
    }
}

std::optional<TConfirmedKey> TKeyConfirm::Confirm(char key, std::int64_t from, std::int64_t to) {
    TInHand candidate{{key, from, to}, TrackOf(key)};
    if (!candidate.Track.Begin(History, from, to)) {
        return std::nullopt;
    }
    const auto sameTone = [&](const std::optional<TInHand> &other) {
        return other && other->Key.Key == key && candidate.Track.Start() < other->Track.End();
    };
    if (sameTone(Sounding)) {
        return std::nullopt;
    }
    if (sameTone(Held)) {
        Held.reset();
    }
    if (candidate.Track.Length() >= MinimumKeySamples) {
        Written(candidate);
        return candidate.Key;
    }
    if (!candidate.Track.Ended()) {
        Held = candidate;
    }
    return std::nullopt;
}

std::optional<TConfirmedKey> TKeyConfirm::Release(char detected) {
    if (!Held) {
        return std::nullopt;
    }
    if (Held->Track.Length() >= MinimumKeySamples && detected == Held->Key.Key) {
        const TInHand released = *Held;
        Held.reset();
        Written(released);
        return released.Key;
    }
    if (Held->Track.Ended()) {
        Held.reset();
    }
    return std::nullopt;
}

void TKeyConfirm::Written(const TInHand &key) { Sounding = key; }
