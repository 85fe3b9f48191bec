// ombrel end to end, as a user runs it: DTMF played into the private sound
// server's sink reaches the transcript, read back by select-all and copy; the
// meter follows the input; a device change while keys play loses none after it;
// closing the window ends the process with exit code 0.
#include <gtest/gtest.h>

#include "tests/app/Desktop.h"
#include "tests/support/DtmfSynth.h"
#include "tests/support/ProcessRun.h"

#include <chrono>
#include <cstdlib>
#include <regex>
#include <string>
#include <thread>

namespace {

constexpr int PanelTop = 352;

// Plays the sound into the test's sink and returns when it has been played.
void Play(const TSignal &sound) {
    TTempDir dir;
    const std::string file = dir.File("keys.wav");
    WriteWav(file, ToPcm(sound), 48000);
    const char *sink = std::getenv("DTMF_SINK");
    Shell(std::string("paplay --latency-msec=20 -d ") + (sink ? sink : "dtmf") + " " + file);
}

// The keys of the transcript's first line, if it is closed with a stamp and followed by ">".
std::string StampedKeys(const std::string &memo) {
    static const std::regex line(R"(^>([0-9A-D*#]*) : \d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d\n>$)");
    std::smatch match;
    return std::regex_match(memo, match, line) ? match[1].str() : "<" + memo + ">";
}

class Audio : public ::testing::Test {
  protected:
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
    const std::string played = "1234567890";
    std::thread player([&] { Play(KeySequence(played, 0.1, 0.25)); });
    Wait(1.2);
    Click(settings, 197, 58); // the list's button at the right end of the device box
    Wait(0.3);
    Click(settings, 223, 94); // the second entry of the list that opened below it
    player.join();
    Wait(1.6);
    TShot after = Screenshot(Main);
    bool statusChanged = false;
    for (int y = 392; y < 409 && !statusChanged; ++y)
        for (int x = 3; x < 186 && !statusChanged; ++x)
            statusChanged = before.Pixel(x, y) != after.Pixel(x, y);
    EXPECT_TRUE(statusChanged) << "the status panel names the other device";
    const std::string keys = StampedKeys(Memo());
    // Keys sounding during the restart may be lost; those after it all arrive, in order.
    ASSERT_GE(keys.size(), 4u) << keys;
    EXPECT_EQ(keys.substr(keys.size() - 4), "7890") << keys;
    std::size_t at = 0;
    for (char key : keys) {
        at = played.find(key, at);
        ASSERT_NE(at, std::string::npos) << keys << " is not in the order played";
    }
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

} // namespace
