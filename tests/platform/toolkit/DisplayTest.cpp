// Forms on a real display (run under Xvfb): the level meter as a screenshot shows
// it, posted messages inside the real warning box, and the application's loop.
#include <gtest/gtest.h>

#include "TestForms.h"

#include "platform/toolkit/Dialogs.h"
#include "tests/support/ProcessRun.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>
#include <X11/Xatom.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr UINT TestMessage = 0x3C0;

// An RGB screenshot of one window, taken by ImageMagick's import as a binary PPM.
struct TShot {
    int Width = 0;
    int Height = 0;
    std::vector<unsigned char> Rgb;
    TColor Pixel(int x, int y) const {
        const unsigned char *p = &Rgb.at((std::size_t(y) * Width + x) * 3);
        return RGB(p[0], p[1], p[2]);
    }
};

TShot Screenshot(Fl_Window &window) {
    XSync(fl_display, False);
    char command[96];
    std::snprintf(command, sizeof command, "import -window 0x%lx -depth 8 ppm:- 2>/dev/null",
                  static_cast<unsigned long>(fl_xid(&window)));
    std::unique_ptr<FILE, int (*)(FILE *)> pipe(popen(command, "r"), pclose);
    TShot shot;
    int maxValue = 0;
    if (pipe == nullptr ||
        std::fscanf(pipe.get(), "P6 %d %d %d", &shot.Width, &shot.Height, &maxValue) != 3 ||
        maxValue != 255) {
        shot.Width = shot.Height = 0;
        return shot;
    }
    std::fgetc(pipe.get()); // the one blank after the header
    shot.Rgb.resize(std::size_t(shot.Width) * shot.Height * 3);
    if (std::fread(shot.Rgb.data(), 1, shot.Rgb.size(), pipe.get()) != shot.Rgb.size())
        shot.Width = shot.Height = 0;
    return shot;
}

// Runs the loop for a while, so the windows get mapped, exposed and drawn.
void Settle() {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (std::chrono::steady_clock::now() < end) {
        Application.ProcessMessages();
        Fl::wait(0.02);
    }
}

class OnScreen : public ::testing::Test {
  protected:
    void SetUp() override {
        Application.CreateForm(Main);
        Window = Main->Widget()->as_window();
    }
    void TearDown() override { Application.DestroyForms(); }

    TTestMainForm *Main = nullptr;
    Fl_Window *Window = nullptr;
};

TEST_F(OnScreen, MeterAtHalfScaleLightsHalfItsLeds) {
    Main->Show();
    Settle();
    Main->LedDisplay->SetPosition(16384); // drawn at once, outside any paint cycle
    TShot shot = Screenshot(*Window);
    ASSERT_EQ(shot.Width, 300);
    ASSERT_EQ(shot.Height, 200);
    // The panel starts at row 150; the meter at panel (9, 6): LED n is window column
    // 10 + 3n, rows 158 to 161.
    for (int n = 0; n < 50; ++n) {
        TColor want = n < 25 ? RGB(0, 255, 0) : RGB(128, 128, 128);
        for (int y = 158; y <= 161; ++y)
            EXPECT_EQ(shot.Pixel(10 + 3 * n, y), want) << "LED " << n << ", row " << y;
        EXPECT_EQ(shot.Pixel(11 + 3 * n, 159), clBlack) << "gap after LED " << n;
    }
    EXPECT_EQ(shot.Pixel(10, 157), clBlack);
    EXPECT_EQ(shot.Pixel(10, 162), clBlack);

    // After being covered and exposed again the window shows the same.
    Window->redraw();
    Settle();
    EXPECT_EQ(Screenshot(*Window).Rgb, shot.Rgb);

    // Max 0 on screen: the repaint meets it, writes 1 and repaints; every LED then lights.
    Main->LedDisplay->SetMax(0);
    EXPECT_EQ(Main->LedDisplay->Max(), 1);
    TShot full = Screenshot(*Window);
    ASSERT_EQ(full.Width, 300);
    EXPECT_EQ(full.Pixel(10, 159), RGB(0, 255, 0));
    EXPECT_EQ(full.Pixel(10 + 3 * 49, 159), RGB(255, 0, 0));
}

// The icon the window manager reads: width, height, then ARGB pixels row by row.
std::vector<unsigned long> WindowIcon(Fl_Window &window) {
    XSync(fl_display, False);
    Atom icon = XInternAtom(fl_display, "_NET_WM_ICON", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    std::vector<unsigned long> values;
    if (XGetWindowProperty(fl_display, fl_xid(&window), icon, 0, 1 << 16, False, XA_CARDINAL, &type,
                           &format, &count, &after, &data) == Success &&
        data != nullptr && format == 32) {
        auto *longs = reinterpret_cast<unsigned long *>(data); // Xlib hands 32-bit items as longs
        values.assign(longs, longs + count);
    }
    if (data != nullptr)
        XFree(data);
    return values;
}

TEST_F(OnScreen, PicturesDrawnInCodeShowInImageButtonAndWindowIcon) {
    TBitmap picture;
    picture.SetSize(6, 3, RGB(0, 174, 0));
    picture.SetPixel(0, 0, clNone);
    picture.SetPixel(1, 1, clRed);
    Main->ImgScale->SetPicture(picture);
    TBitmap glyph; // transparent twice over: clNone, and the bottom-left pixel's colour
    glyph.SetSize(16, 16);
    glyph.SetPixel(0, 15, clBtnFace);
    Main->SpeedButton1->SetGlyph(glyph);
    TBitmap icon;
    icon.SetSize(32, 32, clNone);
    for (int i = 0; i < 32; ++i)
        icon.SetPixel(i, i, clLime);
    Main->SetIcon(icon);
    Main->Show();
    Settle();

    TShot shot = Screenshot(*Window);
    ASSERT_EQ(shot.Width, 300);
    EXPECT_EQ(Main->ImgScale->Width(), 6) << "sized to the picture";
    // The picture lies at panel (10, 18), the panel at row 150.
    EXPECT_EQ(shot.Pixel(10, 168), clBlack) << "transparent: the panel's colour";
    EXPECT_EQ(shot.Pixel(11, 169), RGB(255, 0, 0));
    EXPECT_EQ(shot.Pixel(15, 170), RGB(0, 174, 0));
    // The button at panel (212, 3), 42 x 24: inside its edges no white at all.
    for (int y = 150 + 3 + 3; y < 150 + 3 + 24 - 3; ++y)
        for (int x = 212 + 3; x < 212 + 42 - 3; ++x)
            ASSERT_NE(shot.Pixel(x, y), RGB(255, 255, 255)) << x << ", " << y;

    std::vector<unsigned long> shown = WindowIcon(*Window);
    ASSERT_EQ(shown.size(), std::size_t(2 + 32 * 32));
    EXPECT_EQ(shown[0], 32u);
    EXPECT_EQ(shown[1], 32u);
    EXPECT_EQ(shown[2 + 5 * 32 + 5] & 0xFFFFFFFF, 0xFF00FF00u) << "opaque lime on the diagonal";
    EXPECT_EQ(shown[2 + 5 * 32 + 6] >> 24 & 0xFF, 0u) << "transparent beside it";

    // A new icon on a window already shown replaces the one the window manager reads.
    icon.SetSize(2, 2, clRed);
    Main->SetIcon(icon);
    shown = WindowIcon(*Window);
    ASSERT_EQ(shown.size(), std::size_t(2 + 2 * 2));
    EXPECT_EQ(shown[2] & 0xFFFFFFFF, 0xFFFF0000u);
}

TEST_F(OnScreen, MemoAlwaysShowsOneVerticalBarAndPagesShowTheirFrame) {
    Main->Show();
    Settle();
    // The memo fills columns 0 to 299 above row 150, its bar 16 columns at the right.
    auto barColumns = [this] {
        TShot shot = Screenshot(*Window);
        std::string row; // per column from 248: '.' black, 'b' anything else
        for (int x = 248; x < 300; ++x)
            row += shot.Pixel(x, 75) == clBlack ? '.' : 'b';
        return row;
    };
    // One bar: 16 columns or more of it in the last 18, black text area up to column 281.
    auto oneBar = [](const std::string &row) {
        return std::count(row.end() - 18, row.end(), 'b') >= 16 &&
               row.substr(0, 34) == std::string(34, '.');
    };
    std::string empty = barColumns();
    EXPECT_TRUE(oneBar(empty)) << "empty memo: " << empty;
    for (int i = 0; i < 60; ++i)
        Main->Memo1->Lines.Add(">" + std::to_string(i));
    Settle();
    std::string full = barColumns();
    EXPECT_TRUE(oneBar(full)) << "overflowing memo: " << full;

    TTestSettingsForm *settings = nullptr;
    Application.CreateForm(settings);
    settings->Show();
    Settle();
    // The page control fills the 160 x 90 client area, its tabs the first 20 rows.
    TShot pages = Screenshot(*settings->Widget()->as_window());
    ASSERT_EQ(pages.Width, 160);
    EXPECT_EQ(pages.Pixel(0, 45), RGB(255, 255, 255));
    EXPECT_EQ(pages.Pixel(140, 19), RGB(255, 255, 255)) << "top edge right of the tab";
    EXPECT_EQ(pages.Pixel(158, 45), RGB(128, 128, 128));
    EXPECT_EQ(pages.Pixel(159, 45), RGB(0, 0, 0));
    EXPECT_EQ(pages.Pixel(80, 89), RGB(0, 0, 0));
}

TEST_F(OnScreen, FirstShowingCentresTheFormOnTheScreen) {
    Main->Show();
    Settle();
    EXPECT_EQ(Main->Left(), (Fl::w() - 300) / 2);
    EXPECT_EQ(Main->Top(), (Fl::h() - 200) / 2);
    EXPECT_EQ(Window->x(), Main->Left());
}

TEST_F(OnScreen, WarningBoxDispatchesPostedMessagesUntilOk) {
    constexpr int count = 300;
    Main->Show();
    Settle();
    Main->OnMessage = [](TMessage &message) {
        if (message.LParam != count - 1)
            return;
        // The last message presses OK, as a click on the box's button does; the text shows
        // its CR LF as a line break.
        Fl_Window *box = Fl::modal();
        ASSERT_NE(box, nullptr);
        bool twoLines = false;
        for (int i = 0; i < box->children(); ++i) {
            const char *label = box->child(i)->label();
            twoLines |= label != nullptr &&
                        std::string(label) == "Can`t open audio device !\nThe device is busy.";
            if (auto *ok = dynamic_cast<Fl_Button *>(box->child(i)))
                if (label != nullptr && std::string(label) == "OK")
                    ok->do_callback();
        }
        EXPECT_TRUE(twoLines);
    };
    HWND handle = Main->Handle();
    std::thread poster([handle] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100)); // the box is up by then
        for (int i = 0; i < count; ++i)
            PostMessage(handle, TestMessage, 0, i);
    });
    EXPECT_EQ(MessageDlg("Can`t open audio device !\r\nThe device is busy.", mtWarning, {mbOK}, 0),
              mrOk);
    poster.join();
    ASSERT_EQ(Main->Received.size(), std::size_t(count));
    for (int i = 0; i < count; ++i)
        ASSERT_EQ(Main->Received[i].LParam, i);
}

TEST_F(OnScreen, StatusPanelCutsItsTextAndResizingMovesOnlyTheMemo) {
    Main->Show();
    Settle();
    Main->StatusBar->Panels[0].SetText(" In: 0 : a device name far too long for the panel WWWW");
    Settle();
    TShot shot = Screenshot(*Window);
    ASSERT_EQ(shot.Height, 200);
    int textPixels = 0;
    for (int y = 182; y < 199; ++y) {
        for (int x = 3; x < 98 && y > 183 && y < 197; ++x) // inside the bevel
            textPixels += shot.Pixel(x, y) != RGB(192, 192, 192);
        for (int x = 102; x < 270; ++x) // beyond the panel: only the bar's face
            ASSERT_EQ(shot.Pixel(x, y), RGB(192, 192, 192)) << x << ", " << y;
    }
    EXPECT_GT(textPixels, 100) << "the text inside the panel";

    // The window made taller by the window system: the memo takes it all.
    Window->resize(Window->x(), Window->y(), 300, 260);
    Settle();
    EXPECT_EQ(Main->Memo1->Height(), 210);
    EXPECT_EQ(Main->Panel1->Top(), 210);
    EXPECT_EQ(Main->StatusBar->Top(), 240);
    EXPECT_EQ(Main->LedDisplay->Widget()->y(), 210 + 6) << "the meter moved with its panel";
}

// Runs an xdotool command line in the background while this thread runs the loop.
void XdoInBackground(const std::string &commands) {
    ASSERT_EQ(std::system(("(" + commands + ") >/dev/null 2>&1 &").c_str()), 0);
}

TEST_F(OnScreen, ComboBoxRaisesChangeForTypingAndChoosingByTheUserOnly) {
    TTestSettingsForm *settings = nullptr;
    Application.CreateForm(settings);
    TComboBox &combo = *settings->CbWaveInDevice;
    for (const char *item : {"0 : pulse", "1 : default", "2 : Unsupported Device"})
        combo.Items.Add(item);
    combo.SetItemIndex(0);
    settings->Show();
    Settle();
    ASSERT_EQ(settings->Events, std::vector<std::string>{"show"}) << "ItemIndex by code: no change";

    Fl_Widget *field = combo.Widget();
    char window[32];
    std::snprintf(window, sizeof window, "0x%lx",
                  static_cast<unsigned long>(fl_xid(settings->Widget()->as_window())));
    auto at = [&](int dx) {
        return std::string("xdotool mousemove --window ") + window + " " +
               std::to_string(field->x() + dx) + " " + std::to_string(field->y() + 10);
    };
    // A click into the text field, then a typed character: one change, matching no entry.
    XdoInBackground(at(30) + " click 1; sleep 0.2; xdotool type x");
    Settle();
    Settle();
    // The arrow opens the list; the first step down reaches entry 0, the second entry 1.
    XdoInBackground(at(field->w() - 10) + " click 1; sleep 0.6; xdotool key Down Down Return");
    for (int i = 0; i < 10 && settings->Events.size() < 3; ++i)
        Settle();
    EXPECT_EQ(settings->Events, (std::vector<std::string>{"show", "change -1", "change 1"}));
    EXPECT_EQ(combo.Text(), "1 : default");
}

// Three combo boxes, written in the reverse of their tab order.
class TTabForm : public TForm {
  public:
    TTabForm() : TForm("TTabForm", Text) {}
    TComboBox *A = nullptr;
    TComboBox *B = nullptr;
    TComboBox *C = nullptr;

  protected:
    void DeclareMembers(TFormMembers &members) override {
        members.Component("A", A);
        members.Component("B", B);
        members.Component("C", C);
    }

  private:
    static constexpr const char *Text = R"(object TabForm: TTabForm
  ClientWidth = 200
  ClientHeight = 100
  object C: TComboBox
    Left = 10
    Top = 70
    Width = 80
    Height = 21
    TabOrder = 2
  end
  object B: TComboBox
    Left = 10
    Top = 40
    Width = 80
    Height = 21
    TabOrder = 1
  end
  object A: TComboBox
    Left = 10
    Top = 10
    Width = 80
    Height = 21
    TabOrder = 0
  end
end
)";
};

TEST_F(OnScreen, TabMovesTheFocusInTheStatedOrder) {
    TTabForm *form = nullptr;
    Application.CreateForm(form);
    form->Show();
    Settle();
    ASSERT_TRUE(form->A->Widget()->take_focus());
    char press[96];
    std::snprintf(press, sizeof press, "xdotool mousemove --window 0x%lx 150 50 key Tab",
                  static_cast<unsigned long>(fl_xid(form->Widget()->as_window())));
    for (TComboBox *next : {form->B, form->C, form->A}) {
        XdoInBackground(press);
        for (int i = 0; i < 10 && !next->Widget()->as_group()->contains(Fl::focus()); ++i)
            Settle();
        EXPECT_TRUE(next->Widget()->as_group()->contains(Fl::focus())) << "to " << next->Name();
    }
}

// Microseconds on the steady clock, as a message parameter.
LPARAM NowMicroseconds() {
    return LPARAM(std::chrono::duration_cast<std::chrono::microseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count());
}

TEST_F(OnScreen, PostedMessagesKeepComingWhileTheComboListIsHeldOpen) {
    TTestSettingsForm *settings = nullptr;
    Application.CreateForm(settings);
    TComboBox &combo = *settings->CbWaveInDevice;
    for (const char *item : {"0 : pulse", "1 : default"})
        combo.Items.Add(item);
    settings->Show();
    Settle();

    LPARAM longest = 0, longestInside = 0; // microseconds from post to dispatch
    int insideList = 0;                    // dispatched while the list held the pointer grab
    TRect list;                            // where the list lay on the screen
    Main->OnMessage = [&](TMessage &message) {
        LPARAM delay = NowMicroseconds() - message.LParam;
        longest = std::max(longest, delay);
        if (Fl_Window *open = Fl::grab()) {
            ++insideList;
            longestInside = std::max(longestInside, delay);
            list = {open->x(), open->y(), open->x() + open->w(), open->y() + open->h()};
        }
    };
    Fl_Widget *field = combo.Widget();
    char open[160];
    std::snprintf(open, sizeof open, "xdotool mousemove --window 0x%lx %d %d click 1",
                  static_cast<unsigned long>(fl_xid(settings->Widget()->as_window())),
                  field->x() + field->w() - 10, field->y() + 10);
    // The list opens at 0.3 s and stays open for 1.2 s, while a message comes every 2 ms.
    XdoInBackground(std::string("sleep 0.3; ") + open + "; sleep 1.2; xdotool key Escape");
    HWND handle = Main->Handle();
    std::atomic<bool> posting{true};
    std::thread poster([handle, &posting] {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(2000);
        while (std::chrono::steady_clock::now() < end) {
            PostMessage(handle, TestMessage, 0, NowMicroseconds());
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        posting = false;
        PostMessage(handle, TestMessage, 0, NowMicroseconds()); // wakes the loop to see it
    });
    while (posting)
        Application.HandleMessage();
    poster.join();
    Application.ProcessMessages();
    std::printf("longest post-to-dispatch delay: %.1f ms; inside the list: %.1f ms over %d "
                "messages\n",
                double(longest) / 1000, double(longestInside) / 1000, insideList);
    EXPECT_GT(insideList, 0) << "the list was open while messages came";
    // The list dropped below the whole field, at least as wide.
    Fl_Window *window = settings->Widget()->as_window();
    EXPECT_EQ(list.Left, window->x() + field->x());
    EXPECT_EQ(list.Top, window->y() + field->y() + field->h());
    EXPECT_GE(list.Right - list.Left, field->w());
    EXPECT_LT(longest, 250000) << "microseconds from post to dispatch";
    EXPECT_FALSE(PostedMessagesPending());
}

TEST_F(OnScreen, RunShowsTheMainFormAndEndsWhenItCloses) {
    std::vector<std::string> events;
    TNotifyEvent destroy = Main->OnDestroy;
    Main->OnDestroy = [&events, destroy, this](TObject *sender) {
        destroy(sender);
        events = Main->Events;
    };
    Main->OnMessage = [this](TMessage &message) {
        if (message.LParam == 99)
            Main->Close();
    };
    HWND handle = Main->Handle();
    std::thread poster([handle] {
        for (int i = 0; i < 100; ++i)
            PostMessage(handle, TestMessage, 0, i);
    });
    Application.Run();
    poster.join();
    EXPECT_EQ(events, (std::vector<std::string>{"create", "show", "closequery", "destroy"}));
    EXPECT_EQ(Application.MainForm(), nullptr);
}

TEST(Ending, AnExceptionFromAHandlerEndsTheProgramInOrderWithOneLine) {
    struct TCase {
        const char *Where; // where the exception comes from, or "nowhere"
        int ExitCode;
        const char *Err; // the whole of standard error
        bool RunReturns; // the program goes on after Run
    };
    const TCase cases[] = {
        {"nowhere", 0, "", true},
        {"handler", EXIT_FAILURE, "Failing: stopped by an error: bad block 7\n", false},
        {"unknown", EXIT_FAILURE, "Failing: stopped by an error: an exception of unknown type\n",
         false},
        {"destroy", EXIT_FAILURE, "Failing: stopped by an error: could not close the device\n",
         false},
        // main returns without running the loop: the forms go at exit, before the queue.
        {"norun", 0, "", false},
    };
    for (const TCase &c : cases) {
        TProcessResult result = RunProcess({FAILING_PROGRAM, c.Where});
        EXPECT_EQ(result.ExitCode, c.ExitCode) << c.Where;
        EXPECT_EQ(result.Err, c.Err) << c.Where << ": nothing else, no sanitizer report";
        // Every form is destroyed with its OnDestroy, newest first, before the process ends.
        std::string destroyed = "settings destroyed\nmain destroyed\n";
        EXPECT_EQ(result.Out, c.RunReturns ? destroyed + "run returned\n" : destroyed) << c.Where;
    }
}

} // namespace

int main(int argc, char **argv) {
    Application.Initialize();
    if (!Application.HasDisplay()) {
        std::fprintf(stderr, "DisplayTest needs a display: run it under run-with-xvfb.sh\n");
        return 1;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
