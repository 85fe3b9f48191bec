// ombrel-decode over 200 telephone recordings (8 kHz, two minutes each, keys
// in groups between noise) with --jobs 1, 2, 4 and the default (every usable
// processor), faithful and strict; and a ten-minute stereo call with
// --each-channel against one channel alone. Counters: "files_per_s",
// "x_realtime" (audio seconds per second), "max_rss_mb", the resident memory of
// the whole run, and "cpu_ms_per_file", the processor time it took per file.
#include "tests/support/DtmfSynth.h"
#include "tests/support/ProcessRun.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

extern char **environ;

namespace {

constexpr int Files = 200;
constexpr double FileSeconds = 120;
constexpr double CallSeconds = 600;
constexpr int TelephoneRate = 8000;

// Exit status, processor time and peak resident memory of one run, its output thrown away.
struct TRun {
    int Status = -1;
    double CpuSeconds = 0; // user and system time of all its threads
    long MaxRssKb = 0;
};

TRun RunQuietly(const std::vector<std::string> &args) {
    std::vector<char *> argv;
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    TRun run;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.MaxRssKb = usage.ru_maxrss;
        const auto seconds = [](const timeval &t) {
            return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
        };
        run.CpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    }
    posix_spawn_file_actions_destroy(&actions);
    return run;
}

// A signal at 48 kHz cut down to telephone rate: every sixth sample, the tones being far below
// 4 kHz.
TPcm AtTelephoneRate(const TSignal &s) {
    TSignal down;
    for (std::size_t i = 0; i < s.size(); i += 48000 / TelephoneRate)
        down.push_back(s[i]);
    return ToPcm(down);
}

// Groups of keys every few seconds over light noise, seconds long.
TSignal Recording(double seconds) {
    TSignal s;
    while (static_cast<double>(s.size()) < seconds * SynthRate) {
        Append(s, Pause(2.0));
        Append(s, KeySequence("0123456789ABCD*#", 0.08, 0.07));
    }
    s.resize(static_cast<std::size_t>(seconds * SynthRate));
    return s;
}

// The 200 files, each with noise of its own, a list of their names, and the stereo call.
void MakeMaterial(const TTempDir &dir) {
    const TSignal keys = Recording(FileSeconds);
    std::ofstream list(dir.File("list"));
    for (int f = 0; f < Files; ++f) {
        TSignal s = keys;
        AddWhiteNoise(s, 150, static_cast<std::uint32_t>(f + 1));
        const std::string name = dir.File("call-" + std::to_string(f) + ".wav");
        WriteWav(name, AtTelephoneRate(s), TelephoneRate);
        list << name << "\n";
    }
    // The stereo call: keys and noise on the left, another stretch of keys on the right.
    TSignal left = Recording(CallSeconds);
    AddWhiteNoise(left, 150, 1000);
    TSignal right = Pause(1.0);
    Append(right, Recording(CallSeconds - 1.0));
    AddWhiteNoise(right, 150, 1001);
    const TPcm l = AtTelephoneRate(left), r = AtTelephoneRate(right);
    TPcm stereo;
    for (std::size_t i = 0; i < l.size(); ++i)
        stereo.insert(stereo.end(), {l[i], r[i]});
    WriteWav(dir.File("stereo.wav"), stereo, TelephoneRate, 2);
}

// The material, made once by a child process: a child's peak memory counts that of its parent
// when it starts, so the parent stays small.
class TMaterial {
  public:
    TMaterial() {
        const pid_t pid = fork();
        if (pid == 0) {
            MakeMaterial(Dir);
            std::_Exit(0);
        }
        int status = 0;
        waitpid(pid, &status, 0);
    }
    std::string List() const { return Dir.File("list"); }
    std::string Stereo() const { return Dir.File("stereo.wav"); }

  private:
    TTempDir Dir;
};

const TMaterial &Material() {
    static const TMaterial material;
    return material;
}

// Times one run of args with the counters for the audio it decodes.
void Measure(benchmark::State &state, const std::vector<std::string> &args, double audioSeconds,
             int files) {
    long maxRss = 0;
    double cpu = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const TRun run = RunQuietly(args);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        if (run.Status != 0) {
            state.SkipWithError("ombrel-decode failed");
            break;
        }
        state.SetIterationTime(took.count());
        maxRss = std::max(maxRss, run.MaxRssKb);
        cpu += run.CpuSeconds;
    }
    state.counters["files_per_s"] =
        benchmark::Counter(files, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["x_realtime"] =
        benchmark::Counter(audioSeconds, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["max_rss_mb"] = static_cast<double>(maxRss) / 1024.0;
    // Processor time per file: it stays put as jobs are added when each job has a processor.
    state.counters["cpu_ms_per_file"] =
        1000.0 * cpu / static_cast<double>(state.iterations()) / files;
}

// Arguments: strict (0 or 1), jobs (0: the default, every usable processor).
void DecodeManyFiles(benchmark::State &state) {
    std::vector<std::string> args = {OMBREL_DECODE, "--files-from", Material().List()};
    if (state.range(0) != 0)
        args.push_back("--strict");
    if (state.range(1) != 0)
        args.push_back("--jobs=" + std::to_string(state.range(1)));
    Measure(state, args, Files * FileSeconds, Files);
}
BENCHMARK(DecodeManyFiles)
    ->ArgNames({"strict", "jobs"})
    ->ArgsProduct({{0, 1}, {1, 2, 4, 0}})
    ->Unit(benchmark::kSecond)
    ->UseManualTime()
    ->Iterations(1);

// Argument: 0 for --channel 1, 1 for --each-channel; faithful mode.
void DecodeStereoCall(benchmark::State &state) {
    const bool each = state.range(0) != 0;
    Measure(
        state,
        {OMBREL_DECODE, each ? "--each-channel" : "--channel=1", "--jobs=1", Material().Stereo()},
        CallSeconds, 1);
}
BENCHMARK(DecodeStereoCall)
    ->ArgName("each_channel")
    ->DenseRange(0, 1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

} // namespace
