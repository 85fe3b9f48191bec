// The contract harness on a real driver beside a private PulseAudio server
// whose null sink's monitor is the default source: played sound goes into the
// sink with paplay, and unloading the sink takes the device away.
#include "tests/platform/wavein/ContractHarness.h"

#include "platform/wavein/WaveIn.h"

#include <fcntl.h>
#include <sndfile.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>

extern char **environ;

namespace {

pid_t Player = 0;     // the running paplay, 0 when none
pid_t Keeper = 0;     // a silent stream into a sink loaded again, 0 when none
std::string WavePath; // the sound it plays

std::string SinkName() {
    const char *sink = std::getenv("DTMF_SINK");
    return sink != nullptr ? sink : "dtmf";
}

void WriteWave(const std::string &path, const std::vector<std::int16_t> &samples) {
    SF_INFO info{};
    info.samplerate = 48000;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE *file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr)
        throw std::runtime_error("cannot write " + path);
    sf_write_short(file, samples.data(), static_cast<sf_count_t>(samples.size()));
    sf_close(file);
}

// Starts a program with its output thrown away.
pid_t Spawn(std::vector<std::string> args) {
    std::vector<char *> argv;
    for (std::string &arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int error = posix_spawnp(&pid, argv[0], &quiet, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&quiet);
    if (error != 0)
        throw std::runtime_error("cannot start " + args[0]);
    return pid;
}

// Waits for a child at most about two seconds, then kills it.
void Reap(pid_t pid) {
    for (int i = 0; i < 2000; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

void StopPlayer() {
    if (Player == 0)
        return;
    kill(Player, SIGTERM);
    Reap(Player);
    Player = 0;
}

} // namespace

void HarnessSetUp() {
    if (WavePath.empty())
        WavePath = "/tmp/ombrel-wavein-" + std::to_string(getpid()) + ".wav";
    // A driver's first listing may take longer than a call waits (a checked build probing
    // every ALSA device); the program lists devices before it opens one, and so do we.
    for (int i = 0; i < 100 && waveInGetNumDevs() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

void HarnessTearDown() {
    StopPlayer();
    if (Keeper != 0) {
        kill(Keeper, SIGTERM);
        Reap(Keeper);
        Keeper = 0;
    }
    unlink(WavePath.c_str());
}

void HarnessPlay(std::vector<std::int16_t> samples) {
    StopPlayer();
    WriteWave(WavePath, samples);
    // A roomy playback buffer: a player starved on a busy machine would leave gaps.
    Player = Spawn({"paplay", "--latency-msec=100", "-d", SinkName(), WavePath});
}

void HarnessPump() {}

void HarnessLoseDevice() {
    StopPlayer();
    Reap(Spawn({"pactl", "unload-module", "module-null-sink"}));
}

void HarnessReturnDevice() {
    const std::string sink = SinkName();
    Reap(Spawn({"pactl", "load-module", "module-null-sink", "sink_name=" + sink, "rate=48000",
                "channels=1", "format=s16le", "sink_properties=device.description=DTMF_Test"}));
    Reap(Spawn({"pactl", "set-default-source", sink + ".monitor"}));
    // As the test server does: a silent stream keeps the sink running.
    Keeper = Spawn({"pacat", "--playback", "--raw", "--format=s16le", "--rate=48000",
                    "--channels=1", "--latency-msec=20", "-d", sink, "/dev/zero"});
}
