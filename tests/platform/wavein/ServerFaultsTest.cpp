// A real driver beside a sound server that fails: killed and started again,
// or frozen. Capture keeps its clock with silence, comes back by itself into
// the same handle, and no call keeps the caller waiting for the server.
// Each test needs a server of its own (tests/support/run-with-pulse.sh).
#include "platform/wavein/WaveIn.h"
#include "tests/platform/wavein/ContractHarness.h"
#include "tests/platform/wavein/Recorder.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

constexpr WAVEFORMATEX Mono48k16{WAVE_FORMAT_PCM, 1, 48000, 96000, 2, 16, 0};

// Runs the test server's control script with one command; returns its output.
std::string Control(const std::string &command) {
    const char *control = std::getenv("OMBREL_PULSE_CONTROL");
    if (control == nullptr)
        return {};
    std::string output;
    if (FILE *pipe = popen((std::string(control) + " " + command).c_str(), "r")) {
        char buffer[128];
        while (fgets(buffer, sizeof buffer, pipe) != nullptr)
            output += buffer;
        pclose(pipe);
    }
    return output;
}

double Seconds(TClock::time_point since) {
    return std::chrono::duration<double>(TClock::now() - since).count();
}

std::vector<std::int16_t> Tone(double low, double high, int samples) {
    std::vector<std::int16_t> tone(samples);
    for (int i = 0; i < samples; ++i) {
        const double t = i / 48000.0;
        tone[i] = static_cast<std::int16_t>(8000 * std::sin(2 * std::numbers::pi * low * t) +
                                            8000 * std::sin(2 * std::numbers::pi * high * t));
    }
    return tone;
}

// One handle capturing into four headers that go back as soon as they return.
class ServerFaults : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NE(std::getenv("OMBREL_PULSE_CONTROL"), nullptr)
            << "run beside tests/support/run-with-pulse.sh";
        HarnessSetUp();
        Window.OnMessage = [this](const TMessage &m) {
            if (m.Msg != MM_WIM_DATA)
                return;
            auto *header = reinterpret_cast<WAVEHDR *>(m.LParam);
            const auto *samples = reinterpret_cast<const std::int16_t *>(header->lpData);
            Captured.insert(Captured.end(), samples, samples + header->dwBytesRecorded / 2);
            ++Blocks;
            if (Requeue)
                waveInAddBuffer(Handle, header, sizeof(WAVEHDR));
        };
        ASSERT_EQ(waveInOpen(&Handle, WAVE_MAPPER, &Mono48k16, Window.Handle, 0, CALLBACK_WINDOW),
                  MMSYSERR_NOERROR);
        for (std::size_t i = 0; i < Headers.size(); ++i) {
            Headers[i].lpData = Buffers[i].data();
            Headers[i].dwBufferLength = 2048;
            ASSERT_EQ(waveInPrepareHeader(Handle, &Headers[i], sizeof(WAVEHDR)), 0u);
            ASSERT_EQ(waveInAddBuffer(Handle, &Headers[i], sizeof(WAVEHDR)), 0u);
        }
        ASSERT_EQ(waveInStart(Handle), MMSYSERR_NOERROR);
        ASSERT_TRUE(PumpUntil([this] { return Blocks >= 4; }, 5s)) << "no audio at all";
    }
    void TearDown() override {
        Control("start"); // a server for what follows, if a test left none
        Requeue = false;
        if (Handle != nullptr) {
            waveInReset(Handle);
            waveInClose(Handle);
        }
        HarnessTearDown();
        DispatchPostedMessages();
        Window.OnMessage = nullptr;
    }
    bool PumpUntil(const std::function<bool()> &done, std::chrono::milliseconds bound) {
        const auto deadline = TClock::now() + bound;
        while (!done()) {
            if (TClock::now() > deadline)
                return false;
            DispatchPostedMessages();
            std::this_thread::sleep_for(2ms);
        }
        return true;
    }
    // Blocks that came while the UI thread dispatched for the given time.
    std::size_t BlocksDuring(std::chrono::milliseconds time) {
        const std::size_t before = Blocks;
        const auto until = TClock::now() + time;
        PumpUntil([&] { return TClock::now() > until; }, time + 1s);
        return Blocks - before;
    }
    // Plays a tone again and again until it comes back whole, for at most bound.
    bool Hears(std::chrono::milliseconds bound) {
        const std::vector<std::int16_t> tone = Tone(770, 1209, 9600); // key 4, 200 ms
        const auto deadline = TClock::now() + bound;
        while (TClock::now() < deadline) {
            HarnessPlay(tone);
            const std::size_t from = Captured.size();
            PumpUntil([&] { return false; }, 300ms);
            if (std::search(Captured.begin() + static_cast<std::ptrdiff_t>(from), Captured.end(),
                            tone.begin() + 2400, tone.begin() + 7200) != Captured.end())
                return true;
        }
        return false;
    }

    TRecorder Window;
    HWAVEIN Handle = nullptr;
    std::array<WAVEHDR, 4> Headers{};
    std::array<std::array<char, 2048>, 4> Buffers{};
    std::vector<std::int16_t> Captured;
    std::size_t Blocks = 0;
    bool Requeue = true;
};

TEST_F(ServerFaults, ServerKilledAndStartedAgainTheSameHandleHearsAgain) {
    ASSERT_TRUE(Hears(3s));
    Control("kill");

    // The clock runs on: silence at about the rate of sound, counted as lost.
    BlocksDuring(1500ms); // the loss is seen and the silence catches up
    const std::uint64_t lost = WaveInDroppedFrames();
    const std::size_t blocks = BlocksDuring(1s);
    EXPECT_GT(blocks, 20u) << "the meter would freeze";
    EXPECT_LT(blocks, 100u);
    EXPECT_GE(WaveInDroppedFrames() - lost, (blocks - 4) * 1024);
    EXPECT_TRUE(std::all_of(Captured.end() - 4096, Captured.end(), [](auto s) { return s == 0; }));

    // No server: an open says so, quickly, and opens nothing.
    HWAVEIN other = reinterpret_cast<HWAVEIN>(0x5);
    const auto open = TClock::now();
    EXPECT_EQ(waveInOpen(&other, WAVE_MAPPER, &Mono48k16, Window.Handle, 0, CALLBACK_WINDOW),
              MMSYSERR_NODRIVER);
    EXPECT_LT(Seconds(open), 1.5) << "generous for a loaded machine; the bound is 0.4 s";
    EXPECT_EQ(other, nullptr);

    Control("start");
    const auto back = TClock::now();
    EXPECT_TRUE(Hears(3s)) << "the same handle did not hear the server again";
    EXPECT_LT(Seconds(back), 3.5);
}

TEST_F(ServerFaults, FrozenServerCostsEachCallOnlyItsBound) {
    const pid_t server = std::stoi(Control("pid"));
    ASSERT_GT(server, 0);
    kill(server, SIGSTOP);
    struct TThaw {
        pid_t Server;
        ~TThaw() { kill(Server, SIGCONT); }
    } thaw{server};

    // A server may pause for a while when busy; one that stays silent is taken for lost.
    EXPECT_GT(BlocksDuring(5s), 40u) << "silence keeps the clock while the server is frozen";

    // Every call, and a second try of the one that had to give up, gives up on the server
    // within its bound (0.4 s; WaveInBench measures it). A loaded machine may add to that, so
    // the test allows more; a call that waits for the server would take seconds, or forever.
    constexpr double Generous = 1.5;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const auto query = TClock::now();
        const MMRESULT result =
            waveInOpen(nullptr, WAVE_MAPPER, &Mono48k16, 0, 0, WAVE_FORMAT_QUERY);
        EXPECT_LT(Seconds(query), Generous) << "attempt " << attempt;
        EXPECT_NE(result, WAVERR_BADFORMAT) << "the format is not the reason";
        const auto count = TClock::now();
        waveInGetNumDevs();
        EXPECT_LT(Seconds(count), Generous) << "attempt " << attempt;
    }
    Requeue = false;
    const auto stop = TClock::now();
    EXPECT_EQ(waveInReset(Handle), MMSYSERR_NOERROR);
    EXPECT_LT(Seconds(stop), Generous);
    const auto close = TClock::now();
    EXPECT_EQ(waveInClose(Handle), MMSYSERR_NOERROR);
    EXPECT_LT(Seconds(close), Generous);
    Handle = nullptr;
    DispatchPostedMessages();
    for (const WAVEHDR &header : Headers)
        EXPECT_EQ(header.dwFlags & (WHDR_DONE | WHDR_INQUEUE), WHDR_DONE);

    // Thawed, the driver answers again: a later call is not refused for an earlier one.
    kill(server, SIGCONT);
    HWAVEIN again = nullptr;
    const auto deadline = TClock::now() + 10s;
    while (waveInOpen(&again, WAVE_MAPPER, &Mono48k16, Window.Handle, 0, CALLBACK_WINDOW) != 0) {
        ASSERT_LT(TClock::now(), deadline) << "the driver did not recover";
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_EQ(waveInClose(again), 0u);
}

} // namespace
