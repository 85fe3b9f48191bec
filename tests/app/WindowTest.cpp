// ombrel on a private X server, under a window manager, beside a private sound
// server: the layout as a screenshot shows it, the Clear and Settings buttons
// clicked, the device window's place, a resize, a start without any sound
// server, and the close box ending the process.
#include <gtest/gtest.h>

#include "tests/app/Desktop.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <stdlib.h>
#include <unistd.h>

namespace {

constexpr int PanelTop = 352; // the bottom bar's first row at the stored size
constexpr TColor Green174 = RGB(0, 174, 0);
const TColor DarkLed = ColorToRGB(clBtnShadow);

// Text is drawn smoothed, so its pixels are judged by their hue, not compared exactly.
bool Greenish(TColor c) {
    int r = c & 0xFF, g = c >> 8 & 0xFF, b = c >> 16 & 0xFF;
    return g > 60 && g > 2 * r && g > 2 * b;
}
bool Dark(TColor c) { return (c & 0xFF) + (c >> 8 & 0xFF) + (c >> 16 & 0xFF) < 240; }

// Green text pixels in the memo's top left corner (the ">" prompt and any keys).
int LimeInMemo(const TShot &shot) {
    int count = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 200; ++x)
            count += Greenish(shot.Pixel(x, y));
    return count;
}

class Window : public ::testing::Test {
  protected:
    void SetUp() override {
        Main = Program.FindWindow(" Ombrel Decoder");
        ASSERT_NE(Main, 0u) << Program.Errors();
        Wait(0.5);
    }
    void TearDown() override {
        CloseWindow(Main);
        EXPECT_EQ(Program.WaitForExit(10), 0) << Program.Errors();
    }

    TOmbrel Program;
    unsigned long Main = 0;
};

TEST_F(Window, LayoutMeterScaleAndStatusWhereTheyBelong) {
    TShot shot = Screenshot(Main);
    ASSERT_EQ(shot.Width, 492);
    ASSERT_EQ(shot.Height, 411);
    EXPECT_GT(LimeInMemo(shot), 0) << "the \">\" prompt";
    // The silent input leaves every LED dark: panel column 20 + 3n, rows 13 to 16.
    for (int n = 0; n < 50; ++n) {
        for (int y = 13; y <= 16; ++y)
            EXPECT_EQ(shot.Pixel(20 + 3 * n, PanelTop + y), DarkLed) << "LED " << n << " row " << y;
        EXPECT_EQ(shot.Pixel(21 + 3 * n, PanelTop + 14), clBlack) << "gap after LED " << n;
    }
    // The scale's ticks at panel columns 27, 54, 93, 123, 150, 168, rows 20 to 23.
    for (int x : {27, 54, 93, 123, 150, 168}) {
        for (int y = 20; y <= 23; ++y)
            EXPECT_EQ(shot.Pixel(x, PanelTop + y), Green174) << "tick " << x << " row " << y;
        EXPECT_EQ(shot.Pixel(x + 1, PanelTop + 21), clBlack);
    }
    // Labels on rows 26 to 31: "-24" from column 20, "dB" ending at column 183.
    EXPECT_EQ(shot.Pixel(20, PanelTop + 29), Green174) << "the minus of -24";
    bool unit = false;
    for (int y = 26; y <= 31; ++y)
        unit = unit || shot.Pixel(183, PanelTop + y) == Green174;
    EXPECT_TRUE(unit) << "the B of dB";
    // The status panel names the device: dark text on the button face inside 190 pixels.
    int text = 0;
    for (int y = 392; y < 409; ++y)
        for (int x = 3; x < 186; ++x)
            text += Dark(shot.Pixel(x, y));
    EXPECT_GT(text, 20) << "no status text";
    // "AGC" in green on black at panel (224, 10).
    int agc = 0;
    for (int y = PanelTop + 10; y < PanelTop + 27; ++y)
        for (int x = 224; x < 281; ++x)
            agc += Greenish(shot.Pixel(x, y));
    EXPECT_GT(agc, 5) << "the AGC caption";
}

TEST_F(Window, ClearEmptiesTheMemoAndSettingsOpensOneDeviceWindow) {
    ASSERT_EQ(CopyAll(Main, 100, 60), ">");
    Click(Main, 296 + 45, PanelTop + 7 + 12);
    Wait(0.3);
    EXPECT_EQ(CopyAll(Main, 100, 60), "") << "Clear leaves no prompt";

    Click(Main, 397 + 45, PanelTop + 7 + 12);
    unsigned long settings = Program.FindWindow(" Settings", 10);
    ASSERT_NE(settings, 0u);
    int width = 0, height = 0;
    WindowSize(settings, width, height);
    EXPECT_EQ(width, 235);
    EXPECT_EQ(height, 124);
    Click(Main, 397 + 45, PanelTop + 7 + 12);
    Wait(0.3);
    TShellResult all = Shell("xdotool search --onlyvisible --name '^ Settings$'");
    EXPECT_EQ(std::count(all.Out.begin(), all.Out.end(), '\n'), 1) << "one device window";
    // Its close box hides it; the program goes on.
    CloseWindow(settings);
    Wait(0.3);
    EXPECT_TRUE(Shell("xdotool search --onlyvisible --name '^ Settings$'").Out.empty());
    EXPECT_TRUE(Program.Running());
}

TEST_F(Window, ResizeChangesOnlyTheMemoHeight) {
    Shell("xdotool windowsize " + std::to_string(Main) + " 640 520");
    Wait(0.5);
    int width = 0, height = 0;
    WindowSize(Main, width, height);
    EXPECT_EQ(width, 492);
    ASSERT_EQ(height, 520);
    TShot shot = Screenshot(Main);
    const int panelTop = height - 21 - 38; // the bar and the status bar keep their heights
    for (int n : {0, 24, 49})
        EXPECT_EQ(shot.Pixel(20 + 3 * n, panelTop + 14), DarkLed) << "LED " << n;
    EXPECT_EQ(shot.Pixel(27, panelTop + 20), Green174);
    EXPECT_EQ(shot.Pixel(20 + 3 * 24, PanelTop + 14), clBlack) << "the memo reaches further down";
}

// Waits until the window manager has framed the window; its place then.
TFramePlace FramedPlace(unsigned long window) {
    TFramePlace place = FramePlace(window);
    for (int i = 0; i < 100 && !place.Framed; ++i) {
        Wait(0.05);
        place = FramePlace(window);
    }
    Wait(0.3); // placed where the program asked, once framed
    return FramePlace(window);
}

// The Settings button shows the device window: its frame centred the first time, at 713, 168
// every later time wherever the user moved it, and above the main window even when the main
// window is the one clicked.
TEST_F(Window, DeviceWindowCentredFirstThenAtItsPlaceAndAboveTheMainWindow) {
    int screenWidth = 0, screenHeight = 0;
    ScreenSize(screenWidth, screenHeight);
    for (int showing = 1; showing <= 3; ++showing) {
        Click(Main, 397 + 45, PanelTop + 7 + 12);
        const unsigned long settings = Program.FindWindow(" Settings", 10);
        ASSERT_NE(settings, 0u) << "showing " << showing;
        const TFramePlace place = FramedPlace(settings);
        ASSERT_TRUE(place.Framed);
        EXPECT_GT(place.Height, 124) << "a title bar";
        if (showing == 1) {
            EXPECT_NEAR(place.Left, (screenWidth - place.Width) / 2, 1);
            EXPECT_NEAR(place.Top, (screenHeight - place.Height) / 2, 1);
        } else {
            EXPECT_EQ(place.Left, 713) << "showing " << showing;
            EXPECT_EQ(place.Top, 168) << "showing " << showing;
        }
        EXPECT_TRUE(KeptAbove(settings));
        Click(Main, 100, 60); // the main window comes to the front, but stays below
        Wait(0.3);
        const std::vector<unsigned long> stack = StackingOrder();
        const auto at = [&stack](unsigned long id) {
            return std::find(stack.begin(), stack.end(), id) - stack.begin();
        };
        EXPECT_GT(at(settings), at(Main)) << "showing " << showing;
        Shell("xdotool windowmove " + std::to_string(settings) + " 40 50");
        Wait(0.2);
        CloseWindow(settings); // hidden; its next showing puts it back
        Wait(0.3);
    }
    EXPECT_TRUE(Program.Running());
}

// A property of a window as xprop prints it ("NAME(TYPE) = ..."), or "" when it has none.
std::string Property(unsigned long window, const std::string &name) {
    std::string line = Shell("xprop -id " + std::to_string(window) + " " + name).Out;
    return line.find("not found") == std::string::npos ? line : "";
}

std::string Hex(unsigned long id) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%lx", id);
    return text;
}

// Each showing of the device window makes it the main window's dialog, with the application's
// icon, and gives it the focus. Openbox offers minimising to every window it frames, whatever
// the window asks: only the window's own request is checked for that.
TEST_F(Window, DeviceWindowIsTheMainWindowsDialogWithTheIconAndTheFocus) {
    const std::string icon = Property(Main, "_NET_WM_ICON");
    ASSERT_NE(icon.find("Icon (32 x 32)"), std::string::npos) << icon.substr(0, 80);
    for (int showing = 1; showing <= 2; ++showing) {
        Click(Main, 397 + 45, PanelTop + 7 + 12);
        const unsigned long settings = Program.FindWindow(" Settings", 10);
        ASSERT_NE(settings, 0u) << "showing " << showing;
        Wait(0.5);
        EXPECT_NE(Property(settings, "_NET_WM_WINDOW_TYPE").find("_NET_WM_WINDOW_TYPE_DIALOG"),
                  std::string::npos);
        EXPECT_NE(Property(settings, "WM_TRANSIENT_FOR").find("window id # " + Hex(Main)),
                  std::string::npos);
        EXPECT_NE(Property(settings, "_OB_APP_TYPE").find("\"dialog\""), std::string::npos)
            << "the window manager took it for a dialog";
        const std::string actions = Property(settings, "_NET_WM_ALLOWED_ACTIONS");
        EXPECT_NE(actions.find("_NET_WM_ACTION_CLOSE"), std::string::npos) << actions;
        EXPECT_EQ(actions.find("MAXIMIZE"), std::string::npos) << actions;
        EXPECT_EQ(actions.find("RESIZE"), std::string::npos) << actions;
        // Motif functions: move 4 and close 32; neither minimise 8 nor maximise 16.
        EXPECT_NE(Property(settings, "_MOTIF_WM_HINTS").find("= 0x3, 0x24,"), std::string::npos);
        EXPECT_EQ(Property(settings, "_NET_WM_ICON"), icon) << "the main window's icon";
        const auto focused = [settings] {
            return Shell("xprop -root _NET_ACTIVE_WINDOW").Out.find(Hex(settings)) !=
                   std::string::npos;
        };
        EXPECT_TRUE(focused()) << "showing " << showing;
        Click(Main, 100, 60); // the main window takes the focus; Settings brings the dialog back
        Wait(0.3);
        ASSERT_FALSE(focused());
        Click(Main, 397 + 45, PanelTop + 7 + 12);
        Wait(0.3);
        EXPECT_TRUE(focused()) << "brought to the front, showing " << showing;
        CloseWindow(settings);
        Wait(0.3);
        Click(Main, 100, 60); // the focus goes back to the main window
        Wait(0.3);
    }
}

// A paste far larger than FLTK 1.3.8's own clipboard code survives (it wrote past its buffer
// above 1 MiB): the text arrives whole, and the window goes on.
TEST_F(Window, PasteOfTwoMebibytesArrivesWhole) {
    std::string text;
    for (int line = 0; text.size() < (2u << 20); ++line)
        text += "line " + std::to_string(line) + " of a long log pasted back in\n";
    text.resize(2u << 20);
    char path[] = "/tmp/ombrel-paste-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, text.data(), text.size()), ssize_t(text.size()));
    close(fd);
    Shell(std::string("xclip -selection clipboard -i ") + path + " >/dev/null 2>&1");
    unlink(path);
    Click(Main, 100, 60);
    Keys("ctrl+End ctrl+v");
    Wait(2);
    ASSERT_TRUE(Program.Running()) << Program.Errors();
    const std::string memo = CopyAll(Main, 100, 60);
    EXPECT_EQ(memo.size(), text.size() + 1);
    EXPECT_TRUE(memo == ">" + text) << "the pasted text changed on its way";
}

TEST_F(Window, OneConnectionToTheXServer) { EXPECT_EQ(XServerConnections(Program.ProcessId()), 1); }

// A device description wider than the status panel is cut at the panel's 190 pixels.
TEST(LongDeviceName, StatusTextIsCutAtThePanelsEdge) {
    const std::string module = Shell("pactl load-module module-null-sink sink_name=wide "
                                     "sink_properties=device.description=" +
                                     std::string(40, 'W'))
                                   .Out;
    struct TRestore { // the default source and the sink as they were, however the test ends
        std::string Source = Shell("pactl get-default-source").Out, Module;
        ~TRestore() {
            Shell("pactl set-default-source " + Source);
            Shell("pactl unload-module " + Module);
        }
    } restore{.Module = module};
    Shell("pactl set-default-source wide.monitor");
    {
        TOmbrel program;
        const unsigned long main = program.FindWindow(" Ombrel Decoder");
        ASSERT_NE(main, 0u) << program.Errors();
        Wait(0.5);
        const TShot shot = Screenshot(main);
        ASSERT_EQ(shot.Height, 411);
        int nearEdge = 0;
        for (int y = 394; y < 407; ++y) {
            for (int x = 150; x < 187; ++x)
                nearEdge += Dark(shot.Pixel(x, y));
            for (int x = 192; x < 470; ++x)
                ASSERT_EQ(shot.Pixel(x, y), ColorToRGB(clBtnFace)) << x << ", " << y;
        }
        EXPECT_GT(nearEdge, 20) << "the text reaches the panel's edge";
        CloseWindow(main);
        EXPECT_EQ(program.WaitForExit(10), 0) << program.Errors();
    }
}

TEST(NoSoundServer, WindowOpensAfterTheOpenFailureBoxAndClosesCleanly) {
    TOmbrel program({}, {"PULSE_SERVER=unix:/nonexistent/native"});
    unsigned long box = program.FindWindow("Warning");
    ASSERT_NE(box, 0u) << program.Errors();
    Click(box, 10, 10);
    Keys("Return");
    unsigned long main = program.FindWindow(" Ombrel Decoder");
    ASSERT_NE(main, 0u);
    Wait(0.3);
    EXPECT_GT(LimeInMemo(Screenshot(main)), 0) << "the prompt after the box";
    CloseWindow(main);
    EXPECT_EQ(program.WaitForExit(10), 0) << program.Errors();
}

TEST(Strict, CaptionSaysSo) {
    TOmbrel program({"--strict", "--unknown-argument"});
    EXPECT_NE(program.FindWindow(" Ombrel Decoder (strict)"), 0u) << program.Errors();
}

} // namespace
