// Live capture held for minutes, as the program runs it: four headers
// re-queued by a UI thread that is otherwise free. Measures the frames lost,
// the CPU the capture path takes beside the UI thread, and how long after the
// device or the sound server comes back audio flows again instead of silence.
// Run beside a private server:
//   tests/support/run-with-pulse.sh build/dev/bench/wavein/WaveInSoak [seconds] [returns]
#include "bench/wavein/CaptureLoop.h"
#include "platform/wavein/WaveIn.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <semaphore>
#include <string>
#include <vector>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

extern char **environ;

namespace {

using TClock = std::chrono::steady_clock;
using namespace std::chrono_literals;

std::counting_semaphore<1 << 20> Posted{0}; // one release per post into an empty queue

double CpuSeconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double Since(TClock::time_point start) {
    return std::chrono::duration<double>(TClock::now() - start).count();
}

pid_t Spawn(std::vector<std::string> args) {
    std::vector<char *> argv;
    for (std::string &arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", 01, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", 01, 0);
    pid_t pid = 0;
    posix_spawnp(&pid, argv[0], &quiet, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&quiet);
    return pid;
}

void RunToEnd(std::vector<std::string> args) {
    const pid_t pid = Spawn(std::move(args));
    if (pid > 0)
        waitpid(pid, nullptr, 0);
}

// The capture loop, counting the frames that come back.
class TCapture final : public TCaptureLoop {
  public:
    TCapture() : TCaptureLoop([] { Posted.release(); }) {
        if (!Opened()) {
            std::fprintf(stderr, "cannot open the default device\n");
            std::exit(1);
        }
    }
    // Dispatches as things are posted, until the deadline. Messages posted while others
    // were handled found the queue busy and woke nobody: they are looked for, as the
    // program's message loop does.
    void PumpUntil(TClock::time_point deadline) {
        while (TClock::now() < deadline) {
            if (!Posted.try_acquire_until(deadline))
                continue;
            DispatchPostedMessages();
            if (PostedMessagesPending())
                Posted.release();
        }
    }
    void OnData(const WAVEHDR &header) override { Frames += header.dwBytesRecorded / 2; }

    std::uint64_t Frames = 0; // frames handed back in headers
};

// Takes the device or the server away and back, a silent stream playing into the sink as
// before; returns the seconds from its return until the handle's clock stops being kept with
// silence and audio flows again, or a negative value when that took over ten seconds.
double TimeToSound(TCapture &capture, bool server) {
    const char *control = std::getenv("OMBREL_PULSE_CONTROL");
    if (server)
        RunToEnd({control, "kill"});
    else
        RunToEnd({"pactl", "unload-module", "module-null-sink"});
    capture.PumpUntil(TClock::now() + 1500ms);
    if (server) {
        RunToEnd({control, "start"});
    } else {
        RunToEnd({"pactl", "load-module", "module-null-sink", "sink_name=dtmf", "rate=48000",
                  "channels=1", "format=s16le", "sink_properties=device.description=DTMF_Test"});
        RunToEnd({"pactl", "set-default-source", "dtmf.monitor"});
    }
    const auto back = TClock::now();
    const pid_t player =
        server ? 0
               : Spawn({"pacat", "--playback", "--raw", "--format=s16le", "--rate=48000",
                        "--channels=1", "--latency-msec=20", "-d", "dtmf", "/dev/zero"});
    // Flowing: half a second of audio has come in with no frame of silence since; the time
    // is that of the first of those blocks.
    std::uint64_t lost = WaveInDroppedFrames();
    std::uint64_t framesAtLoss = capture.Frames;
    auto firstAudio = TClock::time_point{};
    double seconds = -1;
    while (Since(back) < 10) {
        capture.PumpUntil(TClock::now() + 5ms);
        if (WaveInDroppedFrames() != lost) {
            lost = WaveInDroppedFrames();
            framesAtLoss = capture.Frames;
            firstAudio = {};
        } else if (capture.Frames > framesAtLoss) {
            if (firstAudio == TClock::time_point{})
                firstAudio = TClock::now();
            if (capture.Frames - framesAtLoss >= 24000) {
                seconds = std::chrono::duration<double>(firstAudio - back).count();
                break;
            }
        }
    }
    if (player > 0) {
        kill(player, SIGTERM);
        waitpid(player, nullptr, 0);
    }
    return seconds;
}

void Report(const char *what, std::vector<double> seconds) {
    std::sort(seconds.begin(), seconds.end());
    const auto failed =
        std::count_if(seconds.begin(), seconds.end(), [](double s) { return s < 0; });
    std::erase_if(seconds, [](double s) { return s < 0; });
    if (seconds.empty()) {
        std::printf("%s: sound never flowed again within 10 s (%zd of %zd)\n", what, failed,
                    failed);
        return;
    }
    std::printf("%s: median %.0f ms, worst %.0f ms over %zu returns; %zd never within 10 s\n", what,
                1000 * seconds[seconds.size() / 2], 1000 * seconds.back(), seconds.size(), failed);
}

} // namespace

int main(int argc, char **argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 600;
    const int returns = argc > 2 ? std::atoi(argv[2]) : 5;
    if (std::getenv("OMBREL_PULSE_CONTROL") == nullptr) {
        std::fprintf(stderr, "run beside tests/support/run-with-pulse.sh\n");
        return 2;
    }
    TCapture capture;
    capture.PumpUntil(TClock::now() + 2s); // the stream settles

    const std::uint64_t dropped = WaveInDroppedFrames();
    const std::uint64_t frames = capture.Frames;
    const double process = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    const double ui = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    const auto start = TClock::now();
    capture.PumpUntil(start + std::chrono::duration_cast<TClock::duration>(
                                  std::chrono::duration<double>(seconds)));
    const double wall = Since(start);
    const double uiCpu = CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - ui;
    const double captureCpu = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - process - uiCpu;
    const double received = static_cast<double>(capture.Frames - frames);
    std::printf("captured %.0f s: %llu frames counted as lost; %.0f frames received against "
                "%.0f by the clock (%+.0f)\n",
                wall, static_cast<unsigned long long>(WaveInDroppedFrames() - dropped), received,
                wall * 48000, received - wall * 48000);
    std::printf("capture path CPU: %.2f s per minute = %.2f %% of one core (UI thread %.3f %%)\n",
                60 * captureCpu / wall, 100 * captureCpu / wall, 100 * uiCpu / wall);

    for (bool server : {false, true}) {
        std::vector<double> delays;
        for (int i = 0; i < returns; ++i)
            delays.push_back(TimeToSound(capture, server));
        Report(server ? "server killed and started again" : "null sink unloaded and loaded again",
               delays);
    }
    return 0;
}
