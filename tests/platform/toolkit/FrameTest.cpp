// Forms under a real window manager (openbox on Xvfb): the frames it draws as the
// descriptions ask, the stay-on-top state, the names X11 shows, outer sizes, and
// Left and Top as the frame's place.
#include <gtest/gtest.h>

#include "TestForms.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>
#include <X11/Xatom.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Runs the loop until the condition holds, for at most a few seconds; the last answer.
template <class F> bool SettleUntil(F condition) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!condition() && std::chrono::steady_clock::now() < end) {
        Application.ProcessMessages();
        Fl::wait(0.02);
    }
    return condition();
}

// The raw items of a window property.
std::vector<unsigned long> Property(Fl_Window &window, const char *name, Atom type) {
    XSync(fl_display, False);
    Atom kind = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    std::vector<unsigned long> items;
    if (XGetWindowProperty(fl_display, fl_xid(&window), XInternAtom(fl_display, name, False), 0,
                           1024, False, type, &kind, &format, &count, &after, &data) == Success &&
        data != nullptr) {
        if (format == 32) {
            auto *longs = reinterpret_cast<unsigned long *>(data);
            items.assign(longs, longs + count);
        } else if (format == 8) {
            items.assign(data, data + count);
        }
    }
    if (data != nullptr)
        XFree(data);
    return items;
}

// The names of the atoms in a list property such as _NET_WM_STATE.
std::vector<std::string> AtomNames(Fl_Window &window, const char *name) {
    std::vector<std::string> names;
    for (unsigned long atom : Property(window, name, XA_ATOM)) {
        char *text = XGetAtomName(fl_display, Atom(atom));
        names.emplace_back(text);
        XFree(text);
    }
    return names;
}

// A text property, its NULs as '|'.
std::string Text(Fl_Window &window, const char *name) {
    std::string text;
    for (unsigned long c : Property(window, name, AnyPropertyType))
        text += c == 0 ? '|' : char(c);
    return text;
}

bool Has(const std::vector<std::string> &names, const std::string &name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

class UnderWindowManager : public ::testing::Test {
  protected:
    void SetUp() override {
        Application.SetTitle("Ombrel");
        Application.CreateForm(Main);
        Application.CreateForm(Settings);
        Main->Show();
        Settings->Show();
        MainWindow = Main->Widget()->as_window();
        SettingsWindow = Settings->Widget()->as_window();
        ASSERT_TRUE(SettleUntil([this] {
            return !Property(*MainWindow, "_NET_FRAME_EXTENTS", XA_CARDINAL).empty() &&
                   !Property(*SettingsWindow, "_NET_FRAME_EXTENTS", XA_CARDINAL).empty();
        })) << "the window manager frames both windows";
    }
    void TearDown() override { Application.DestroyForms(); }

    TTestMainForm *Main = nullptr;
    TTestSettingsForm *Settings = nullptr;
    Fl_Window *MainWindow = nullptr;
    Fl_Window *SettingsWindow = nullptr;
};

// The Motif hints as window managers read them: flags, functions, decorations.
constexpr unsigned long MwmFunctionsAndDecorations = 3;
constexpr unsigned long MwmFuncMinimize = 8, MwmFuncMaximize = 16, MwmFuncClose = 32;
constexpr unsigned long MwmDecorMenu = 16, MwmDecorMinimize = 32, MwmDecorMaximize = 64;

TEST_F(UnderWindowManager, DeviceWindowHasOnlyACloseBoxAndStaysAboveOthers) {
    // What the window asks for: a close box and its menu, no minimise or maximise box.
    std::vector<unsigned long> hints =
        Property(*SettingsWindow, "_MOTIF_WM_HINTS", AnyPropertyType);
    ASSERT_EQ(hints.size(), 5u);
    EXPECT_EQ(hints[0], MwmFunctionsAndDecorations);
    EXPECT_EQ(hints[1] & (MwmFuncClose | MwmFuncMinimize | MwmFuncMaximize), MwmFuncClose);
    EXPECT_EQ(hints[2] & (MwmDecorMenu | MwmDecorMinimize | MwmDecorMaximize), MwmDecorMenu);
    hints = Property(*MainWindow, "_MOTIF_WM_HINTS", AnyPropertyType);
    ASSERT_EQ(hints.size(), 5u);
    EXPECT_EQ(hints[1] & (MwmFuncClose | MwmFuncMinimize | MwmFuncMaximize),
              MwmFuncClose | MwmFuncMinimize | MwmFuncMaximize)
        << "the main window keeps every box";

    // What openbox grants: a close box, and neither maximising nor resizing. (It keeps its
    // minimise box on every window whatever the hints say.)
    ASSERT_TRUE(SettleUntil([this] {
        return Has(AtomNames(*SettingsWindow, "_NET_WM_ALLOWED_ACTIONS"), "_NET_WM_ACTION_CLOSE") &&
               Has(AtomNames(*MainWindow, "_NET_WM_ALLOWED_ACTIONS"), "_NET_WM_ACTION_CLOSE");
    }));
    std::vector<std::string> dialog = AtomNames(*SettingsWindow, "_NET_WM_ALLOWED_ACTIONS");
    EXPECT_FALSE(Has(dialog, "_NET_WM_ACTION_MAXIMIZE_HORZ"));
    EXPECT_FALSE(Has(dialog, "_NET_WM_ACTION_MAXIMIZE_VERT"));
    EXPECT_FALSE(Has(dialog, "_NET_WM_ACTION_RESIZE"));
    EXPECT_TRUE(Has(AtomNames(*MainWindow, "_NET_WM_ALLOWED_ACTIONS"), "_NET_WM_ACTION_RESIZE"));

    EXPECT_TRUE(SettleUntil([this] {
        return Has(AtomNames(*SettingsWindow, "_NET_WM_STATE"), "_NET_WM_STATE_ABOVE");
    })) << "above every window, not only the application's";
    EXPECT_FALSE(Has(AtomNames(*MainWindow, "_NET_WM_STATE"), "_NET_WM_STATE_ABOVE"));

    // Hidden and shown again: a new X11 window, asked for the same.
    Settings->Hide();
    Settings->Show();
    EXPECT_TRUE(SettleUntil([this] {
        std::vector<unsigned long> again =
            Property(*SettingsWindow, "_MOTIF_WM_HINTS", AnyPropertyType);
        return again.size() == 5 && (again[1] & MwmFuncMinimize) == 0 &&
               Has(AtomNames(*SettingsWindow, "_NET_WM_STATE"), "_NET_WM_STATE_ABOVE");
    }));
}

TEST_F(UnderWindowManager, TitleNamesTheWindowClassAndTheIcon) {
    EXPECT_EQ(Text(*MainWindow, "WM_CLASS"), "Ombrel|Ombrel|");
    EXPECT_EQ(Text(*SettingsWindow, "WM_CLASS"), "Ombrel|Ombrel|");
    EXPECT_EQ(Text(*MainWindow, "WM_ICON_NAME"), "Ombrel");
    EXPECT_EQ(Text(*MainWindow, "WM_NAME"), " Test Main") << "the caption stays the title";
    Application.SetTitle("Renamed");
    EXPECT_EQ(Text(*SettingsWindow, "WM_ICON_NAME"), "Renamed");
}

TEST_F(UnderWindowManager, OuterSizeAddsTheFrameAndAFixedWidthKeepsItsClientWidth) {
    std::vector<unsigned long> frame = Property(*MainWindow, "_NET_FRAME_EXTENTS", XA_CARDINAL);
    ASSERT_EQ(frame.size(), 4u);
    EXPECT_GT(frame[2], 0u) << "a title bar";
    EXPECT_EQ(Main->ClientWidth(), 300);
    EXPECT_EQ(Main->ClientHeight(), 200);
    EXPECT_EQ(Main->Width(), 300 + int(frame[0] + frame[1]));
    EXPECT_EQ(Main->Height(), 200 + int(frame[2] + frame[3]));

    // The user (here xdotool) asks for another size: the width stays, the height follows.
    char command[96];
    std::snprintf(command, sizeof command, "xdotool windowsize 0x%lx 700 500",
                  static_cast<unsigned long>(fl_xid(MainWindow)));
    ASSERT_EQ(std::system(command), 0);
    EXPECT_TRUE(SettleUntil([this] { return Main->ClientHeight() == 500; }));
    EXPECT_EQ(Main->ClientWidth(), 300);
    EXPECT_EQ(MainWindow->w(), 300);
    EXPECT_EQ(Main->Memo1->Width(), 300);
}

// Where the window manager's frame around the window lies: its top-level window under the root.
TRect FrameOnScreen(Fl_Window &window) {
    XSync(fl_display, False);
    Window current = fl_xid(&window), root = 0, parent = 0;
    for (;;) {
        Window *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(fl_display, current, &root, &parent, &children, &count))
            return {};
        if (children != nullptr)
            XFree(children);
        if (parent == root)
            break;
        current = parent;
    }
    XWindowAttributes frame{};
    XGetWindowAttributes(fl_display, current, &frame);
    const int border = frame.border_width;
    return {frame.x, frame.y, frame.x + frame.width + 2 * border,
            frame.y + frame.height + 2 * border};
}

TEST_F(UnderWindowManager, LeftAndTopAreTheFramesPlace) {
    // Centred on the first showing: the frame, title bar and all, not the client area.
    TRect frame = FrameOnScreen(*SettingsWindow);
    EXPECT_GT(SettingsWindow->y() - frame.Top, 0) << "a title bar above the client area";
    EXPECT_EQ(Settings->Left(), frame.Left);
    EXPECT_EQ(Settings->Top(), frame.Top);
    EXPECT_EQ(Settings->Width(), frame.Right - frame.Left);
    EXPECT_EQ(Settings->Height(), frame.Bottom - frame.Top);
    EXPECT_NEAR(frame.Left, (Fl::w() - Settings->Width()) / 2, 1);
    EXPECT_NEAR(frame.Top, (Fl::h() - Settings->Height()) / 2, 1);

    // Placed from code, and shown again after hiding: the frame where Left and Top say.
    Settings->SetLeft(120);
    Settings->SetTop(90);
    EXPECT_TRUE(SettleUntil([this] {
        TRect now = FrameOnScreen(*SettingsWindow);
        return now.Left == 120 && now.Top == 90;
    })) << "frame at "
        << FrameOnScreen(*SettingsWindow).Left << ", " << FrameOnScreen(*SettingsWindow).Top;
    Settings->Hide();
    Settings->Show();
    EXPECT_TRUE(SettleUntil([this] {
        TRect now = FrameOnScreen(*SettingsWindow);
        return now.Left == 120 && now.Top == 90;
    })) << "shown again: frame at "
        << FrameOnScreen(*SettingsWindow).Left << ", " << FrameOnScreen(*SettingsWindow).Top;
    EXPECT_EQ(Settings->Left(), 120);
    EXPECT_EQ(Settings->Top(), 90);

    // Moved by the user: Left and Top follow the frame.
    char command[96];
    std::snprintf(command, sizeof command, "xdotool windowmove 0x%lx 300 200",
                  static_cast<unsigned long>(fl_xid(SettingsWindow)));
    ASSERT_EQ(std::system(command), 0);
    EXPECT_TRUE(SettleUntil([this] { return FrameOnScreen(*SettingsWindow).Left != 120; }));
    EXPECT_TRUE(SettleUntil([this] {
        TRect now = FrameOnScreen(*SettingsWindow);
        return Settings->Left() == now.Left && Settings->Top() == now.Top;
    }));
}

} // namespace

int main(int argc, char **argv) {
    Application.Initialize();
    if (!Application.HasDisplay()) {
        std::fprintf(stderr,
                     "FrameTest needs a display: run it under run-with-xvfb.sh --openbox\n");
        return 1;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
