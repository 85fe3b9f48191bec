// The PortAudio driver's own promises beyond the contract: its devices are
// PortAudio's input devices in PortAudio's order under PortAudio's names, and
// a sound server that stops answering slows calls down but never hangs them.
#include "platform/wavein/WaveIn.h"
#include "tests/platform/wavein/Recorder.h"

#include <gtest/gtest.h>
#include <portaudio.h>
#include <signal.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

constexpr WAVEFORMATEX Mono48k16{WAVE_FORMAT_PCM, 1, 48000, 96000, 2, 16, 0};

TEST(PortAudioDriver, DevicesArePortAudioInputsInOrder) {
    const UINT count = waveInGetNumDevs(); // the driver initialises PortAudio first
    ASSERT_EQ(Pa_Initialize(), paNoError);
    std::vector<std::string> inputs;
    std::string preferred;
    for (PaDeviceIndex i = 0; i < Pa_GetDeviceCount(); ++i) {
        const PaDeviceInfo *info = Pa_GetDeviceInfo(i);
        if (info->maxInputChannels <= 0)
            continue;
        inputs.push_back(std::string(info->name).substr(0, 31));
        if (i == Pa_GetDefaultInputDevice())
            preferred = inputs.back();
    }
    Pa_Terminate();

    ASSERT_EQ(count, inputs.size());
    for (UINT device = 0; device < count; ++device) {
        WAVEINCAPSA caps{};
        ASSERT_EQ(waveInGetDevCapsA(device, &caps, sizeof caps), MMSYSERR_NOERROR);
        EXPECT_EQ(std::string(caps.szPname), inputs[device]);
    }
    WAVEINCAPSA caps{};
    ASSERT_EQ(waveInGetDevCapsA(WAVE_MAPPER, &caps, sizeof caps), MMSYSERR_NOERROR);
    EXPECT_EQ(std::string(caps.szPname), preferred);
}

// The PulseAudio server of this test run: the one sharing our runtime folder.
pid_t OwnSoundServer() {
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr)
        return 0;
    const std::string wanted = std::string("XDG_RUNTIME_DIR=") + runtime;
    for (const auto &entry : std::filesystem::directory_iterator("/proc")) {
        const std::string pid = entry.path().filename();
        if (pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::string comm;
        std::getline(std::ifstream(entry.path() / "comm"), comm);
        if (comm != "pulseaudio")
            continue;
        std::ifstream environ(entry.path() / "environ");
        const std::string vars{std::istreambuf_iterator<char>(environ), {}};
        if (vars.find(wanted + '\0') != std::string::npos)
            return static_cast<pid_t>(std::stoi(pid));
    }
    return 0;
}

// Freezes the server for as long as it lives.
struct TFrozen {
    explicit TFrozen(pid_t server) : Server(server) { kill(Server, SIGSTOP); }
    ~TFrozen() { kill(Server, SIGCONT); }
    pid_t Server;
};

double Seconds(TClock::time_point since) {
    return std::chrono::duration<double>(TClock::now() - since).count();
}

TEST(PortAudioDriver, ServerThatStopsAnsweringNeverHangsACall) {
    const pid_t server = OwnSoundServer();
    ASSERT_NE(server, 0) << "run beside tests/support/run-with-pulse.sh";
    TRecorder window;
    std::array<WAVEHDR, 4> headers{};
    std::array<std::array<char, 2048>, 4> buffers{};
    HWAVEIN handle = nullptr;
    ASSERT_EQ(waveInOpen(&handle, WAVE_MAPPER, &Mono48k16, window.Handle, 0, CALLBACK_WINDOW), 0u);
    for (std::size_t i = 0; i < headers.size(); ++i) {
        headers[i].lpData = buffers[i].data();
        headers[i].dwBufferLength = 2048;
        waveInPrepareHeader(handle, &headers[i], sizeof(WAVEHDR));
        waveInAddBuffer(handle, &headers[i], sizeof(WAVEHDR));
    }
    ASSERT_EQ(waveInStart(handle), 0u);

    std::size_t before = 0;
    {
        TFrozen frozen(server);
        std::this_thread::sleep_for(100ms);
        window.Take();
        const auto stop = TClock::now();
        EXPECT_EQ(waveInReset(handle), 0u);
        EXPECT_EQ(waveInClose(handle), 0u);
        EXPECT_LT(Seconds(stop), 2.0) << "reset and close wait for the server";
        const std::vector<UINT> returned = window.Take();
        ASSERT_FALSE(returned.empty());
        EXPECT_EQ(returned.back(), MM_WIM_CLOSE);
        before = returned.size();
        for (const WAVEHDR &header : headers)
            EXPECT_EQ(header.dwFlags & (WHDR_DONE | WHDR_INQUEUE), WHDR_DONE);

        const auto open = TClock::now();
        HWAVEIN again = reinterpret_cast<HWAVEIN>(0x5);
        EXPECT_NE(waveInOpen(&again, WAVE_MAPPER, &Mono48k16, window.Handle, 0, CALLBACK_WINDOW),
                  0u);
        EXPECT_EQ(again, nullptr);
        EXPECT_LT(Seconds(open), 10.0) << "an open waits for the server without a bound";
    }
    EXPECT_GE(before, 5u); // four headers and the close

    // Once the server answers again, so does the driver.
    HWAVEIN again = nullptr;
    const auto deadline = TClock::now() + 10s;
    while (waveInOpen(&again, WAVE_MAPPER, &Mono48k16, window.Handle, 0, CALLBACK_WINDOW) != 0) {
        ASSERT_LT(TClock::now(), deadline) << "the driver did not recover";
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_EQ(waveInClose(again), 0u);
    EXPECT_EQ(window.Take(), (std::vector<UINT>{MM_WIM_OPEN, MM_WIM_CLOSE}));
}

} // namespace
