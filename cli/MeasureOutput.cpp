// The per-key table of ombrel-decode: the key's tones are followed in the
// recorded samples from where the engine found the key until both have ended,
// then measured over their whole length.
#include "cli/MeasureOutput.h"

#include "dsp/ToneDetector.h"
#include "dsp/ToneMeasure.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr std::size_t HistorySamples = 1 << 18; // about 5.5 s of recording
constexpr std::int64_t MeasuredSamples = 96000; // at most the last 2 s of a key are measured
constexpr std::int64_t EdgeTrim = 96;           // 2 ms at either end stay out of the measurement

// v rounded to the given step, a negative zero made positive, so that no "-0.00" is printed.
double Rounded(double v, double step) {
    const double r = std::round(v / step) * step;
    return r == 0.0 ? 0.0 : r;
}

double Ms(std::int64_t samples) { return static_cast<double>(samples) * 1000.0 / BlockRate; }

} // namespace

TMeasureOutput::TMeasureOutput(std::FILE *out) : Out(out), History(HistorySamples) {}

void TMeasureOutput::Begin() {
    std::fputs("key\tstart_ms\tduration_ms\tgap_ms\tlow_hz\thigh_hz\tlow_dev_pct\thigh_dev_pct\t"
               "low_dbfs\thigh_dbfs\ttwist_db\n",
               Out);
    std::fflush(Out);
}

void TMeasureOutput::Feed(const TBlockSamples &recorded, const TBlockReport &report) {
    History.Append(recorded);
    for (TWaiting &w : Waiting) {
        w.Track.Advance(History);
    }
    for (int k = 0; k < report.KeyCount; ++k) {
        const TWrittenKey &key = report.Keys[k];
        const auto [low, high] = KeyToneIndices(key.Key);
        TWaiting w{key.Key, TKeyTrack(ToneFrequencies[low], ToneFrequencies[high]), false};
        const std::int64_t to = History.End() - key.Back;
        w.Found = w.Track.Begin(History, to - key.Length, to);
        Waiting.push_back(std::move(w));
    }
    while (!Waiting.empty() && (!Waiting.front().Found || Waiting.front().Track.Ended())) {
        Write(Waiting.front());
        Waiting.pop_front();
    }
}

void TMeasureOutput::Write(const TWaiting &w) {
    if (!w.Found) {
        // The engine wrote the key, but its two tones never stood out together in the signal.
        std::fprintf(Out, "%c\t\t\t\t\t\t\t\t\t\t\n", w.Key);
        std::fflush(Out);
        return;
    }
    const TKeyTrack &t = w.Track;
    std::int64_t from = t.Start(), to = t.End();
    if (to - from > 8 * EdgeTrim) {
        from += EdgeTrim;
        to -= EdgeTrim;
    }
    from = std::max({from, to - MeasuredSamples, History.Begin()});
    std::vector<std::int16_t> samples(static_cast<std::size_t>(to - from));
    History.Copy(from, to, samples.data());
    const TToneMeasurement low = MeasureTone(samples.data(), samples.size(), t.LowHz());
    const TToneMeasurement high = MeasureTone(samples.data(), samples.size(), t.HighHz());
    const double lowDb = AmplitudeDbfs(low.Amplitude), highDb = AmplitudeDbfs(high.Amplitude);

    char gapText[32] = "";
    if (PreviousEnd) {
        std::snprintf(gapText, sizeof gapText, "%.1f", Ms(t.Start() - *PreviousEnd));
    }
    std::fprintf(Out, "%c\t%.1f\t%.1f\t%s\t%.1f\t%.1f\t%+.2f\t%+.2f\t%.1f\t%.1f\t%+.1f\n", w.Key,
                 Ms(t.Start()), Ms(t.Length()), gapText, low.Hz, high.Hz,
                 Rounded(100.0 * (low.Hz / t.LowHz() - 1.0), 0.01),
                 Rounded(100.0 * (high.Hz / t.HighHz() - 1.0), 0.01), lowDb, highDb,
                 Rounded(highDb - lowDb, 0.1));
    std::fflush(Out);
    PreviousEnd = t.End();
}
