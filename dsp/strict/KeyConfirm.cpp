// A key's tones are followed in the signal from where the debouncer found them;
// the same key is one tone as long as its envelope never stays below half its
// level for longer than a bridged dip, whatever the blocks or windows showed,
// and whatever other keys sounded over it meanwhile.
#include "dsp/strict/KeyConfirm.h"

#include "dsp/ToneDetector.h"
#include "dsp/strict/HarmonicCheck.h"
#include "dsp/strict/LoneKeyCheck.h"
#include "dsp/strict/PartialCheck.h"
#include "dsp/strict/WholeKeyCheck.h"

#include <algorithm>
#include <vector>

namespace {

constexpr std::size_t HistorySamples = 1 << 17;     // about 2.7 s, more than a tone is looked back
constexpr std::int64_t LoneMeasuredSamples = 48000; // a lone key's tones are measured over 1 s
// A key is written once its tones have lasted this long (40 ms, the shortest key a receiver must
// take) or ended, measured over all of them.
constexpr std::int64_t SteadySamples = 1920;
// While tones sound, their length runs to the last point at a quarter of their level, up to
// about 1.5 ms past the edge at half their level that ends them once they stop.
constexpr std::int64_t SoundingMargin = 96;

// True when the tones are known to have lasted 20 ms between their edges.
bool LongEnough(const TKeyTrack &track) {
    return track.Length() >= MinimumKeySamples + (track.Ended() ? 0 : SoundingMargin);
}

// True when the tones have lasted SteadySamples or ended.
bool Grown(const TKeyTrack &track) {
    return track.Ended() || track.Length() >= SteadySamples + SoundingMargin;
}

} // namespace

TKeyConfirm::TKeyConfirm() : History(HistorySamples) {}

void TKeyConfirm::Record(std::span<const std::int16_t> samples) {
    History.Append(samples);
    if (Held) {
        Held->Track.Advance(History);
    }
    if (Young) {
        Young->Track.Advance(History);
    }
    for (std::optional<TInHand> &written : LastWritten) {
        if (written) {
            written->Track.Advance(History); // nothing once its tones ended
        }
    }
}

std::optional<TKeyConfirm::TInHand> &TKeyConfirm::LastWrittenOf(char key) {
    const auto [low, high] = KeyToneIndices(key);
    return LastWritten[static_cast<std::size_t>(4 * low + high - 4)];
}

std::optional<TConfirmedKey> TKeyConfirm::Confirm(char key, std::int64_t from, std::int64_t to) {
    return Consider({{key, from, to}, TKeyTrack(key, Scratch), false});
}

std::optional<TConfirmedKey> TKeyConfirm::ConfirmSeenOnce(char key, std::int64_t from,
                                                          std::int64_t to) {
    return Consider({{key, from, to}, TKeyTrack(key, Scratch), true});
}

std::optional<TConfirmedKey> TKeyConfirm::Consider(TInHand candidate) {
    if (!candidate.Track.Begin(History, candidate.Key.From, candidate.Key.To)) {
        return std::nullopt;
    }
    const auto sameTone = [&](const std::optional<TInHand> &other) {
        return other && candidate.Track.SameToneAs(other->Track);
    };
    if (sameTone(LastWrittenOf(candidate.Key.Key)) || sameTone(Young)) {
        return std::nullopt;
    }
    if (sameTone(Held)) {
        Held.reset();
    }
    if (candidate.SeenOnce ? candidate.Track.Ended() : LongEnough(candidate.Track)) {
        return Decide(candidate);
    }
    if (!candidate.Track.Ended()) {
        Held = candidate;
    }
    return std::nullopt;
}

std::optional<TConfirmedKey> TKeyConfirm::ReleaseYoung() {
    if (!Young || !Grown(Young->Track)) {
        return std::nullopt;
    }
    const TInHand grown = *Young;
    Young.reset();
    if (WholeKeyCheckRejects(TonesOf(grown, LoneMeasuredSamples), grown.Key.Key)) {
        return std::nullopt;
    }
    Written(grown);
    return grown.Key;
}

std::optional<TConfirmedKey> TKeyConfirm::Release(char detected) {
    if (auto grown = ReleaseYoung()) {
        return grown;
    }
    if (!Held) {
        return std::nullopt;
    }
    const TKeyTrack &track = Held->Track;
    if (Held->SeenOnce ? track.Ended()
                       : LongEnough(track) && (detected == Held->Key.Key || track.Ended())) {
        const TInHand released = *Held;
        Held.reset();
        return Decide(released);
    }
    if (track.Ended()) {
        Held.reset();
    }
    return std::nullopt;
}

std::optional<TConfirmedKey> TKeyConfirm::Decide(const TInHand &key) {
    if (!LongEnough(key.Track)) {
        return std::nullopt;
    }
    // The harmonic check looks at the first HarmonicSamples of them only. The lone key's check
    // comes before the whole key's: it refuses nearly every lone key that music makes, and both
    // measure the tones over up to a second.
    const std::span<const std::int16_t> tones =
        TonesOf(key, key.SeenOnce ? LoneMeasuredSamples : HarmonicSamples);
    if (HarmonicCheckRejects(tones, key.Key.Key) ||
        (key.SeenOnce && LoneKeyCheckRejects(tones, key.Key.Key)) ||
        WholeKeyCheckRejects(tones, key.Key.Key) || PartialCheckRejects(tones, key.Key.Key)) {
        return std::nullopt;
    }
    if (!Grown(key.Track)) {
        Young = key;
        return std::nullopt;
    }
    Written(key);
    return key.Key;
}

std::span<const std::int16_t> TKeyConfirm::TonesOf(const TInHand &key, std::int64_t count) {
    const std::int64_t from = key.Track.Start();
    const std::int64_t to = std::min(key.Track.End(), from + count);
    std::vector<std::int16_t> &samples = Scratch.Samples; // its capacity is far larger
    samples.resize(static_cast<std::size_t>(to - from));
    History.Copy(from, to, samples.data());
    return samples;
}

void TKeyConfirm::Written(const TInHand &key) { LastWrittenOf(key.Key.Key) = key; }
