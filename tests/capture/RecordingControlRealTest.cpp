// The recording control on real capture: the default input of a private
// PulseAudio server, a null sink's monitor, recorded through the real driver
// while the test's own thread dispatches what the driver posts.
#include "capture/PublicConst.h"
#include "capture/RecordingControl.h"
#include "controls/Cmp_LedDisplay.h"
#include "dsp/DecodingEngine.h"
#include "platform/toolkit/Forms.h"
#include "tests/support/DtmfSynth.h"
#include "tests/support/MemoHost.h"
#include "tests/support/ProcessRun.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

extern char **environ;

namespace {

using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

constexpr double BlocksPerSecond = 48000.0 / 1024;

struct TForwarder : TMessageTarget {
    std::function<void(const TMessage &)> Forward;
    void Dispatch(TMessage &message) override { Forward(message); }
};

// Plays a sound file into the test server's sink; stops it when it goes out of scope.
class TPlayer {
  public:
    explicit TPlayer(const std::string &path) {
        const char *sink = std::getenv("DTMF_SINK");
        std::string args[] = {"paplay", "--latency-msec=20", "-d", sink ? sink : "dtmf", path};
        char *argv[] = {args[0].data(), args[1].data(), args[2].data(),
                        args[3].data(), args[4].data(), nullptr};
        if (posix_spawnp(&Pid, argv[0], nullptr, nullptr, argv, environ) != 0)
            Pid = 0;
    }
    ~TPlayer() {
        if (Pid == 0)
            return;
        kill(Pid, SIGTERM);
        waitpid(Pid, nullptr, 0);
    }
    bool Started() const { return Pid != 0; }

  private:
    pid_t Pid = 0;
};

class RecordingControlRealTest : public ::testing::Test {
  protected:
    void SetUp() override {
        FillWaveFormat();
        WaveInDeviceIndex = -1; // the server's default source: the sink's monitor
        Forwarder.Forward = [this](const TMessage &message) {
            Control.HandleNotification(message);
        };
    }
    void TearDown() override {
        if (Control.Recording())
            Control.SwitchRecording(false);
        Control.ResetAndCloseOpenHandles();
        ReleaseWindowHandle(Window);
    }
    // Keeps the UI thread free, dispatching, until done says so or the time is up.
    void PumpUntil(std::chrono::milliseconds limit, const std::function<bool()> &done) {
        const auto end = TClock::now() + limit;
        while (!done() && TClock::now() < end) {
            Application.ProcessMessages();
            std::this_thread::sleep_for(1ms);
        }
    }
    void StartAndWaitForBlocks() {
        Control.SwitchRecording(true);
        PumpUntil(5s, [&] { return Control.Recording() && !Host.Levels.empty(); });
        ASSERT_TRUE(Control.Recording());
        ASSERT_FALSE(Host.Levels.empty()) << "no block arrived";
    }

    TMemoHost Host;
    TDecodingEngine Engine{Host};
    TLedDisplay Meter{nullptr};
    TForwarder Forwarder;
    HWND Window = AllocateWindowHandle(Forwarder);
    TRecordingControl Control{Window, Engine, Meter};
};

TEST_F(RecordingControlRealTest, BlocksFlowAtTheCaptureRateAndNoneIsLost) {
    ASSERT_NO_FATAL_FAILURE(StartAndWaitForBlocks());
    const std::uint64_t droppedBefore = WaveInDroppedFrames();
    const std::size_t blocksBefore = Host.Levels.size();
    const auto start = TClock::now();

    PumpUntil(3s, [] { return false; });

    const double seconds = std::chrono::duration<double>(TClock::now() - start).count();
    const double blocks = static_cast<double>(Host.Levels.size() - blocksBefore);
    // The server delivers in bursts: only the long-run rate is held to.
    EXPECT_GT(blocks, 0.75 * BlocksPerSecond * seconds);
    EXPECT_LT(blocks, 1.25 * BlocksPerSecond * seconds + 8);
    EXPECT_EQ(WaveInDroppedFrames(), droppedBefore);
}

TEST_F(RecordingControlRealTest, KeysPlayedIntoTheSinkReachTheTranscript) {
    ASSERT_NO_FATAL_FAILURE(StartAndWaitForBlocks());
    TTempDir dir;
    TSignal sound = Pause(0.2);
    Append(sound, KeySequence("159#", 0.1, 0.1));
    Append(sound, Pause(0.3));
    WriteWav(dir.File("keys.wav"), ToPcm(sound), 48000);

    TPlayer player(dir.File("keys.wav"));
    ASSERT_TRUE(player.Started());
    PumpUntil(10s, [&] { return Host.Text.find("159#") != std::string::npos; });

    EXPECT_NE(Host.Text.find("159#"), std::string::npos) << Host.Text;
}

TEST_F(RecordingControlRealTest, StopEndsWithinTheWaitAndASecondStartRecords) {
    ASSERT_NO_FATAL_FAILURE(StartAndWaitForBlocks());
    const HWAVEIN first = Control.WaveInHandle(), second = Control.WaveInHandle2();

    Control.SwitchRecording(false);

    EXPECT_FALSE(Control.Recording());
    EXPECT_FALSE(Control.Stopping());
    EXPECT_EQ(Control.WaveInHandle(), nullptr);
    EXPECT_EQ(Control.WaveInHandle2(), nullptr);
    // Both are closed: the driver no longer knows them.
    EXPECT_EQ(waveInReset(first), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveInReset(second), MMSYSERR_INVALHANDLE);

    const std::size_t blocks = Host.Levels.size();
    PumpUntil(200ms, [] { return false; });
    EXPECT_EQ(Host.Levels.size(), blocks); // nothing arrives after a stop

    Control.SwitchRecording(true);
    PumpUntil(5s, [&] { return Host.Levels.size() >= blocks + 20; });
    EXPECT_TRUE(Control.Recording());
    EXPECT_GE(Host.Levels.size(), blocks + 20);
}

} // namespace
