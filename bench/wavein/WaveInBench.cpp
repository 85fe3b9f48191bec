// Live capture through the program's driver, beside a PulseAudio server: how
// long a filled header waits before the UI thread handles its notification,
// what capture costs in CPU, how much audio a 200 ms stall of the UI thread
// loses, and what a call costs while the server is frozen. Run under
// tests/support/run-with-pulse.sh.
#include "bench/wavein/CaptureLoop.h"
#include "platform/wavein/WaveIn.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <semaphore>
#include <string>
#include <thread>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr WAVEFORMATEX Mono48k16{WAVE_FORMAT_PCM, 1, 48000, 96000, 2, 16, 0};

std::atomic<TClock::rep> LastPost{0};       // when the capture thread last found the queue empty
std::counting_semaphore<1 << 20> Posted{0}; // one release per such post

// Stands in for the UI loop's wake-up: the capture thread calls it as it posts.
void OnPost() {
    LastPost.store(TClock::now().time_since_epoch().count());
    Posted.release();
}

double Seconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The capture loop, timing how long each wake-up's first notification waited.
class TCapture final : public TCaptureLoop {
  public:
    TCapture() : TCaptureLoop(&OnPost) {}
    // Sleeps until something is posted (at most a second), then dispatches it.
    bool Pump() {
        if (!Posted.try_acquire_for(1s))
            return false;
        Woken = TClock::now();
        FirstInBatch = true;
        DispatchPostedMessages();
        // Messages posted while those were handled woke nobody, as in the program's loop.
        if (PostedMessagesPending())
            OnPost();
        return true;
    }
    void OnData(const WAVEHDR &) override {
        if (FirstInBatch) {
            Delays.push_back(TClock::now() - TClock::time_point(TClock::duration(LastPost.load())));
            FirstInBatch = false;
        }
        ++Blocks;
    }
    // Until sixteen blocks in a row came with no frame counted as lost (at most ten seconds).
    void WaitForFlow() {
        const auto deadline = TClock::now() + 10s;
        std::uint64_t lost = WaveInDroppedFrames();
        std::size_t from = Blocks;
        while (Blocks < from + 16 && TClock::now() < deadline) {
            Pump();
            if (WaveInDroppedFrames() != lost) {
                lost = WaveInDroppedFrames();
                from = Blocks;
            }
        }
        Delays.clear();
    }

    std::vector<TClock::duration> Delays; // post to dispatch, first message of each wake-up
    std::size_t Blocks = 0;               // data notifications handled
    TClock::time_point Woken;
    bool FirstInBatch = false;
};

// Post to dispatch for 200 notifications in a row; the median and the worst of them.
void BM_DataNotificationDelay(benchmark::State &state) {
    TCapture capture;
    capture.WaitForFlow();
    for (auto _ : state) {
        capture.Delays.clear();
        while (capture.Delays.size() < 200) {
            if (!capture.Pump()) {
                state.SkipWithError("no audio arrives");
                return;
            }
        }
        std::vector<double> us;
        for (TClock::duration d : capture.Delays)
            us.push_back(std::chrono::duration<double, std::micro>(d).count());
        std::sort(us.begin(), us.end());
        state.counters["median_us"] = us[us.size() / 2];
        state.counters["p90_us"] = us[us.size() * 9 / 10];
        state.counters["max_us"] = us.back();
    }
}
BENCHMARK(BM_DataNotificationDelay)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);

// From waveInStart to the first filled header: what a fresh start waits for audio.
void BM_FirstBlockAfterStart(benchmark::State &state) {
    for (auto _ : state) {
        const auto start = TClock::now();
        TCapture capture;
        while (capture.Blocks == 0 && TClock::now() - start < 5s)
            capture.Pump();
        state.counters["first_block_ms"] =
            std::chrono::duration<double, std::milli>(TClock::now() - start).count();
    }
}
BENCHMARK(BM_FirstBlockAfterStart)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);

void BM_CaptureCpu(benchmark::State &state) {
    TCapture capture;
    capture.WaitForFlow();
    for (auto _ : state) {
        const double process = Seconds(CLOCK_PROCESS_CPUTIME_ID);
        const double ui = Seconds(CLOCK_THREAD_CPUTIME_ID);
        const auto start = TClock::now();
        while (TClock::now() - start < 2s)
            capture.Pump();
        const double wall = std::chrono::duration<double>(TClock::now() - start).count();
        const double uiCpu = Seconds(CLOCK_THREAD_CPUTIME_ID) - ui;
        const double otherCpu = Seconds(CLOCK_PROCESS_CPUTIME_ID) - process - uiCpu;
        state.counters["capture_cpu_pct"] = 100 * otherCpu / wall;
        state.counters["ui_cpu_pct"] = 100 * uiCpu / wall;
    }
}
BENCHMARK(BM_CaptureCpu)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);

void BM_DroppedDuringUiStall(benchmark::State &state) {
    TCapture capture;
    capture.WaitForFlow();
    for (auto _ : state) {
        const std::uint64_t before = WaveInDroppedFrames();
        std::this_thread::sleep_for(200ms);
        while (Posted.try_acquire()) {
        }
        DispatchPostedMessages();
        if (PostedMessagesPending())
            OnPost();
        const auto settle = TClock::now() + 100ms;
        while (TClock::now() < settle)
            capture.Pump();
        state.counters["dropped_ms"] = (WaveInDroppedFrames() - before) / 48.0;
    }
}
BENCHMARK(BM_DroppedDuringUiStall)->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);

// What a call costs the UI thread while the sound server is frozen (SIGSTOP): a format
// query and a device listing each give up after the driver's bound.
void BM_CallsWhileServerFrozen(benchmark::State &state) {
    const char *control = std::getenv("OMBREL_PULSE_CONTROL");
    FILE *pipe = control != nullptr ? popen((std::string(control) + " pid").c_str(), "r") : nullptr;
    int server = 0;
    if (pipe != nullptr) {
        if (std::fscanf(pipe, "%d", &server) != 1)
            server = 0;
        pclose(pipe);
    }
    if (server <= 0) {
        state.SkipWithError("run under tests/support/run-with-pulse.sh");
        return;
    }
    waveInGetNumDevs();
    for (auto _ : state) {
        kill(server, SIGSTOP);
        const auto query = TClock::now();
        waveInOpen(nullptr, WAVE_MAPPER, &Mono48k16, 0, 0, WAVE_FORMAT_QUERY);
        const auto count = TClock::now();
        waveInGetNumDevs();
        const auto done = TClock::now();
        kill(server, SIGCONT);
        state.counters["query_ms"] =
            std::chrono::duration<double, std::milli>(count - query).count();
        state.counters["count_ms"] =
            std::chrono::duration<double, std::milli>(done - count).count();
        // Thawed, the driver answers again before the next round.
        const auto deadline = TClock::now() + 5s;
        while (waveInOpen(nullptr, WAVE_MAPPER, &Mono48k16, 0, 0, WAVE_FORMAT_QUERY) != 0 &&
               TClock::now() < deadline)
            std::this_thread::sleep_for(50ms);
    }
}
BENCHMARK(BM_CallsWhileServerFrozen)->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
