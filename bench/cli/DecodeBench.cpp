// ombrel-decode on a 10-minute 48 kHz recording of keys, pauses and noise,
// from process start to exit; the counter "x_realtime" is the real-time factor.
#include "tests/support/DtmfSynth.h"
#include "tests/support/ProcessRun.h"

#include <benchmark/benchmark.h>

namespace {

constexpr double RecordingSeconds = 600;

// Groups of keys a second apart in light noise, the rest of the time quiet noise.
std::string TenMinuteRecording(const TTempDir &dir) {
    TSignal s;
    while (static_cast<double>(s.size()) < RecordingSeconds * SynthRate) {
        Append(s, KeySequence("0123456789ABCD*#", 0.08, 0.07));
        Append(s, Pause(2.0));
    }
    s.resize(static_cast<std::size_t>(RecordingSeconds * SynthRate));
    AddWhiteNoise(s, 200, 1);
    const std::string path = dir.File("ten-minutes.wav");
    WriteWav(path, ToPcm(s), 48000);
    return path;
}

void DecodeTenMinuteFile(benchmark::State &state) {
    const TTempDir dir;
    const std::string path = TenMinuteRecording(dir);
    for (auto _ : state) {
        const TProcessResult r = RunProcess({OMBREL_DECODE, path});
        if (r.ExitCode != 0) {
            state.SkipWithError(("ombrel-decode failed: " + r.Err).c_str());
            break;
        }
    }
    state.counters["x_realtime"] =
        benchmark::Counter(RecordingSeconds, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(DecodeTenMinuteFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
