// ombrel end to end, as a user runs it: DTMF played into the private sound
// server's sink reaches the transcript, read back by select-all and copy; the
// meter follows the input; a device change while keys play loses none after it;
// closing the window ends the process with exit code 0; --log keeps the closed
// lines in a file through a rotation and a restart of the sound server.
#include <gtest/gtest.h>

#include "tests/app/Desktop.h"
#include "tests/app/LogFile.h"
#include "tests/support/DtmfSynth.h"
#include "tests/support/ProcessRun.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <thread>

namespace {

constexpr int PanelTop = 352;

// The test's sink, whose monitor is the default source: device 0.
std::string DefaultSink() {
    const char *sink = std::getenv("DTMF_SINK");
    return sink != nullptr ? sink : "dtmf";
}
// A second sink, whose monitor is listed after the default source.
const std::string SecondSink = "second";

// Plays the sound into a sink and returns when it has been played. The player keeps a quarter
// of a second queued: on a loaded machine a shorter queue runs dry, and the sink then plays
// silence in the middle of a key, which splits it in two.
void Play(const TSignal &sound, const std::string &sink = DefaultSink()) {
    TTempDir dir;
    const std::string file = dir.File("keys.wav");
    WriteWav(file, ToPcm(sound), 48000);
    Shell("paplay --latency-msec=250 -d " + sink + " " + file);
}

// The keys of the transcript's first line, if it is closed with a stamp and followed by ">".
std::string StampedKeys(const std::string &memo) {
    static const std::regex line(R"(^>([0-9A-D*#]*) : \d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d\n>$)");
    std::smatch match;
    return std::regex_match(memo, match, line) ? match[1].str() : "<" + memo + ">";
}

class Audio : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        Module = Shell("pactl load-module module-null-sink sink_name=" + SecondSink +
                       " rate=48000 channels=1 format=s16le"
                       " sink_properties=device.description=Second_Test")
                     .Out;
    }
    static void TearDownTestSuite() { Shell("pactl unload-module " + Module); }
    void SetUp() override {
        Main = Program.FindWindow(" Ombrel Decoder");
        ASSERT_NE(Main, 0u) << Program.Errors();
        Wait(1.0); // the capture settles
    }
    void TearDown() override {
        CloseWindow(Main);
        EXPECT_EQ(Program.WaitForExit(10), 0) << Program.Errors();
    }
    std::string Memo() { return CopyAll(Main, 100, 60); }

    static inline std::string Module; // the second sink's module
    TOmbrel Program;
    unsigned long Main = 0;
};

TEST_F(Audio, PlayedKeysShowOnThePromptLineThenAStampAndANewPrompt) {
    TSignal keys = KeySequence("147#", 0.1, 0.1);
    Append(keys, Pause(0.3));
    Play(keys);
    Wait(1.6); // a line is closed about 1.1 s after its last key
    EXPECT_EQ(StampedKeys(Memo()), "147#");
}

TEST_F(Audio, MeterLightsWhileAToneSounds) {
    std::thread player([] { Play(Key('5', 1.5)); });
    Wait(0.9);
    TShot shot = Screenshot(Main);
    player.join();
    ASSERT_EQ(shot.Width, 492);
    int lit = 0;
    for (int n = 0; n < 50; ++n)
        lit += shot.Pixel(20 + 3 * n, PanelTop + 14) == RGB(0, 255, 0);
    EXPECT_GE(lit, 10) << "two tones of 8000 peak light about a third of the meter";
    Wait(1.6);
    // The screenshot can hold the window's thread up long enough for a short dropout, which
    // splits the long key; it is still the one key.
    const std::string keys = StampedKeys(Memo());
    EXPECT_TRUE(!keys.empty() && keys.find_first_not_of('5') == std::string::npos) << keys;
}

TEST_F(Audio, ChangingTheDeviceWhileKeysPlayRestartsAndKeysStillArrive) {
    Click(Main, 397 + 45, PanelTop + 19);
    unsigned long settings = Program.FindWindow(" Settings", 10);
    ASSERT_NE(settings, 0u);
    Wait(0.3);
    TShot before = Screenshot(Main);
    // Digits sound on the device in use, letters only on the second one.
    std::thread digits([] { Play(KeySequence("1234567890", 0.1, 0.25)); });
    std::thread letters([] { Play(KeySequence("ABCD*#ABCD", 0.1, 0.25), SecondSink); });
    Wait(1.2);
    // The list's button at the right end of the device box, then the second entry of the list
    // that opens.
    const unsigned long list = ClickAndAwaitWindow(settings, 197, 58);
    int width = 0, height = 0;
    if (list != 0) {
        WindowSize(list, width, height);
        Click(list, width / 2, height * 3 / 4); // the second of its two entries
    }
    digits.join();
    letters.join();
    ASSERT_NE(list, 0u);
    Wait(1.6);
    TShot after = Screenshot(Main);
    bool statusChanged = false;
    for (int y = 392; y < 409 && !statusChanged; ++y)
        for (int x = 3; x < 186 && !statusChanged; ++x)
            statusChanged = before.Pixel(x, y) != after.Pixel(x, y);
    EXPECT_TRUE(statusChanged) << "the status panel names the other device";
    // Digits from the first device, then letters from the second; a key sounding during the
    // restart may be lost, those after it all arrive.
    const std::string keys = StampedKeys(Memo());
    const std::size_t firstLetter = keys.find_first_of("ABCD*#");
    ASSERT_NE(firstLetter, std::string::npos) << keys;
    EXPECT_GT(firstLetter, 0u) << keys;
    EXPECT_EQ(keys.find_first_not_of("0123456789"), firstLetter) << keys;
    EXPECT_EQ(keys.find_first_of("0123456789", firstLetter), std::string::npos) << keys;
    ASSERT_GE(keys.size(), 4u);
    EXPECT_EQ(keys.substr(keys.size() - 4), "ABCD") << keys;
}

TEST(Closing, EndsTheProcessWithExitCodeZero) {
    TOmbrel program;
    unsigned long main = program.FindWindow(" Ombrel Decoder");
    ASSERT_NE(main, 0u) << program.Errors();
    Wait(1.0);
    auto start = std::chrono::steady_clock::now();
    CloseWindow(main);
    EXPECT_EQ(program.WaitForExit(10), 0) << program.Errors();
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // A second is the promise; the bound is generous for a loaded machine, the figure is measured
    // under bench/app.
    EXPECT_LT(seconds, 5.0);
    std::printf("closed in %.3f s\n", seconds);
}

// Plays the keys with the pause after them that closes their line.
void PlayLine(std::string_view keys) {
    TSignal sound = KeySequence(keys, 0.1, 0.1);
    Append(sound, Pause(0.3));
    Play(sound);
    Wait(1.6);
}

TEST(Log, HoldsTheClosedLinesAfterTheWindowClosesAndANewFileAfterARename) {
    TTempDir dir;
    const std::string path = dir.File("keys.log");
    TOmbrel program({"--log", path});
    const unsigned long main = program.FindWindow(" Ombrel Decoder");
    ASSERT_NE(main, 0u) << program.Errors();
    Wait(1.0);
    PlayLine("147#");
    std::rename(path.c_str(), (path + ".1").c_str());
    PlayLine("2580");
    Play(KeySequence("9", 0.1, 0.1)); // still open when the window closes
    CloseWindow(main);
    EXPECT_EQ(program.WaitForExit(10), 0) << program.Errors();
    EXPECT_EQ(Logged(path + ".1"), "147# : stamp\n");
    EXPECT_EQ(Logged(path), "2580 : stamp\n9 : stamp\n");
}

TEST(Log, ASignalClosesTheWindowAsItsCloseBoxDoesAndTheOpenLineIsLogged) {
    // A test started in the background may have inherited SIGINT ignored; a terminal's is not.
    std::signal(SIGINT, SIG_DFL);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        TTempDir dir;
        const std::string path = dir.File("keys.log");
        TOmbrel program({"--log", path});
        ASSERT_NE(program.FindWindow(" Ombrel Decoder"), 0u) << program.Errors();
        Wait(1.0);
        Play(KeySequence("36", 0.1, 0.1)); // the line is still open when the signal comes
        kill(program.ProcessId(), signal);
        EXPECT_EQ(program.WaitForExit(10), 0) << signal << ": " << program.Errors();
        EXPECT_EQ(Logged(path), "36 : stamp\n") << signal;
        EXPECT_EQ(program.Errors(), "") << signal;
    }
}

TEST(Log, KeysPlayedAfterTheSoundServerRestartedAreLogged) {
    const char *control = std::getenv("OMBREL_PULSE_CONTROL");
    ASSERT_NE(control, nullptr) << "run beside tests/support/run-with-pulse.sh";
    TTempDir dir;
    const std::string path = dir.File("keys.log");
    TOmbrel program({"--log", path});
    const unsigned long main = program.FindWindow(" Ombrel Decoder");
    ASSERT_NE(main, 0u) << program.Errors();
    Wait(1.0);
    PlayLine("12");
    Shell(std::string(control) + " kill");
    Wait(0.5);
    Shell(std::string(control) + " start");
    Wait(5.0); // the window finds the server again within a few seconds
    PlayLine("34");
    CloseWindow(main);
    EXPECT_EQ(program.WaitForExit(10), 0) << program.Errors();
    EXPECT_EQ(Logged(path), "12 : stamp\n34 : stamp\n");
    // The status bar keeps the device's name; standard error says what happened.
    EXPECT_EQ(program.Errors(), "ombrel: the capture device is gone; listening for it to come "
                                "back\nombrel: the capture device is back\n");
}

// Needs a server of its own: the server is frozen while a line is open.
TEST(FrozenServer, TheOpenLineClosesOnTime) {
    const char *control = std::getenv("OMBREL_PULSE_CONTROL");
    ASSERT_NE(control, nullptr) << "run beside tests/support/run-with-pulse.sh";
    const pid_t server = std::stoi(Shell(std::string(control) + " pid").Out);
    TTempDir dir;
    const std::string path = dir.File("keys.log");
    TOmbrel program({"--log", path});
    ASSERT_NE(program.FindWindow(" Ombrel Decoder"), 0u) << program.Errors();
    Wait(1.0);
    // Seconds from the end of a played key to its line in the log, the server frozen meanwhile
    // or not.
    const auto logLines = [&] {
        const std::string text = Logged(path);
        return std::count(text.begin(), text.end(), '\n');
    };
    const auto lineAfterKey = [&](bool freeze) {
        const auto lines = logLines();
        Play(KeySequence("1", 0.1, 0.1));
        const auto played = std::chrono::steady_clock::now();
        if (freeze)
            kill(server, SIGSTOP);
        const auto seconds = [&] {
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - played).count();
        };
        while (logLines() == lines && seconds() < 8)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const double logged = seconds();
        if (freeze) {
            Wait(5.0 - logged);
            kill(server, SIGCONT);
            Wait(2.0);
        }
        return logged;
    };
    const double onTime = lineAfterKey(false);
    const double frozen = lineAfterKey(true);
    std::printf("line logged %.3f s after the key, %.3f s with the server frozen\n", onTime,
                frozen);
    EXPECT_LT(std::abs(frozen - onTime), 0.3);
    CloseWindow(program.FindWindow(" Ombrel Decoder"));
    EXPECT_EQ(program.WaitForExit(10), 0) << program.Errors();
    EXPECT_EQ(Logged(path), "1 : stamp\n1 : stamp\n");
}

} // namespace
