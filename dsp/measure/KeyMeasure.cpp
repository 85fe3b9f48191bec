// Each written key's tones are followed in the recorded samples from where the
// engine found the key until both have ended; the key is measured right then,
// over the last two seconds of its tones at most, so that what is measured is
// always still in the history, however long other keys sound.
#include "dsp/measure/KeyMeasure.h"

#include "dsp/measure/CleanStretch.h"
#include "dsp/measure/Constants.h"
#include "dsp/measure/ToneMeasure.h"

#include <algorithm>

namespace {

constexpr std::size_t HistorySamples = 1 << 18; // about 5.5 s of recording
constexpr std::int64_t MeasuredSamples = 96000; // at most the last 2 s of a key are measured
constexpr std::size_t FollowedKeys = 32;        // room for every key sounding at once, twice

double Ms(std::int64_t samples) { return static_cast<double>(samples) * 1000.0 / BlockRate; }

} // namespace

TKeyMeasure::TKeyMeasure() : History(HistorySamples) {
    Followed.reserve(FollowedKeys);
    Done.reserve(FollowedKeys);
    Samples.reserve(MeasuredSamples);
}

std::span<const TKeyMeasurement> TKeyMeasure::Feed(const TBlockSamples &recorded,
                                                   const TBlockReport &report) {
    Done.clear();
    History.Append(recorded);
    for (TFollowed &f : Followed) {
        f.Track.Advance(History);
    }
    HandOutEnded();
    for (int k = 0; k < report.KeyCount; ++k) {
        const TWrittenKey &key = report.Keys[k];
        TFollowed f{key.Key, TKeyTrack(key.Key, Scratch), 1};
        const std::int64_t to = History.End() - key.SamplesSinceStretch;
        if (!f.Track.Begin(History, to - key.StretchLength, to)) {
            // The engine wrote the key, but its two tones never stood out together.
            TKeyMeasurement none;
            none.Key = key.Key;
            Done.push_back(none);
            continue;
        }
        const auto same = std::find_if(Followed.begin(), Followed.end(), [&](const TFollowed &o) {
            return f.Track.SameToneAs(o.Track);
        });
        if (same != Followed.end()) {
            ++same->Writings; // written again over the same tones, after another key
        } else {
            Followed.push_back(std::move(f));
        }
    }
    HandOutEnded();
    return Done;
}

void TKeyMeasure::HandOutEnded() {
    const auto ended = std::stable_partition(Followed.begin(), Followed.end(),
                                             [](const TFollowed &f) { return !f.Track.Ended(); });
    std::stable_sort(ended, Followed.end(), [](const TFollowed &a, const TFollowed &b) {
        return a.Track.End() < b.Track.End();
    });
    for (auto f = ended; f != Followed.end(); ++f) {
        HandOut(*f);
    }
    Followed.erase(ended, Followed.end());
}

void TKeyMeasure::HandOut(const TFollowed &f) {
    const TKeyTrack &t = f.Track;
    TKeyMeasurement m;
    m.Key = f.Key;
    m.StartMs = Ms(t.Start());
    m.DurationMs = Ms(t.Length());
    std::int64_t from = t.Start(), to = t.End();
    if (to - from > 8 * MeasureEdgeTrim) {
        from += MeasureEdgeTrim;
        to -= MeasureEdgeTrim;
    }
    from = std::max({from, to - MeasuredSamples, History.Begin()});
    to = std::min(to, History.End());
    if (to - from >= static_cast<std::int64_t>(MeasuredAtLeast)) {
        Samples.resize(static_cast<std::size_t>(to - from));
        History.Copy(from, to, Samples.data());
        // The key's own tones where they sound unbroken, as strict mode takes them.
        const auto [cleanFrom, cleanTo] = CleanStretch(Samples, t.LowHz(), t.HighHz());
        const std::int16_t *clean = Samples.data() + cleanFrom;
        const auto [low, high] = NearestTones(clean, cleanTo - cleanFrom, t.LowHz(), t.HighHz());
        if (low) {
            m.LowHz = low->Hz;
            m.LowDevPct = 100.0 * (low->Hz / t.LowHz() - 1.0);
            m.LowDbfs = AmplitudeDbfs(low->Amplitude);
        }
        if (high) {
            m.HighHz = high->Hz;
            m.HighDevPct = 100.0 * (high->Hz / t.HighHz() - 1.0);
            m.HighDbfs = AmplitudeDbfs(high->Amplitude);
        }
        if (low && high) {
            m.TwistDb = *m.HighDbfs - *m.LowDbfs;
        }
    }
    for (int w = 0; w < f.Writings; ++w) {
        m.GapMs.reset();
        if (PreviousEnd && t.Start() >= *PreviousEnd) {
            m.GapMs = Ms(t.Start() - *PreviousEnd);
        }
        PreviousEnd = std::max(PreviousEnd.value_or(t.End()), t.End());
        Done.push_back(m);
    }
}
