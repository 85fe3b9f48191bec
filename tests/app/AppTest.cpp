// The two windows without a display, on the scripted capture driver: start-up,
// the device list and its selection rules, device changes during and outside a
// recording, Clear, and closing in every state the recording can be in.
#include <gtest/gtest.h>

#include "app/Settings.h"
#include "app/TXMain.h"
#include "app/TranscriptLog.h"
#include "capture/DeviceList.h"
#include "capture/PublicConst.h"
#include "platform/toolkit/Dialogs.h"
#include "platform/wavein/ScriptedDriver.h"
#include "tests/app/LogFile.h"
#include "tests/support/DtmfSynth.h"
#include "tests/support/PassCounter.h"
#include "tests/support/ProcessRun.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Call = TWaveInCall;

// Fixture for the window tests. The application, both form pointers, the device index and the
// scripted driver are globals that outlive a test, so SetUp and TearDown bring them back to a
// known state. Message boxes are recorded instead of shown.
class App : public ::testing::Test {
  protected:
    void SetUp() override {
        // Resetting clears the driver's call record, so CallsSince(0, ...) counts from this test's
        // first call. The default two devices are then set; a test that wants others replaces them
        // before Start.
        ScriptedWaveIn().Reset();
        ScriptedWaveIn().SetDevices({{"Line In", true}, {"USB Headset", true}});
        WaveInDeviceIndex = 0;
        // A real box dispatches posted messages while it is up.
        SetMessageDlgScript([this](const std::string &text) {
            // Both texts are taken before messages are dispatched, so the memo is seen as it stood
            // when the box came up. Entry i of MemoAtBox belongs to entry i of Boxes.
            Boxes.push_back(text);
            MemoAtBox.push_back(MainTaviForm->Memo1->Text());
            Application.ProcessMessages();
        });
    }
    void TearDown() override {
        // The forms go first, while the box script is still installed and the pointer it reads is
        // still set. The script holds this fixture's address, so it has to be removed before the
        // fixture is gone.
        Application.DestroyForms();
        MainTaviForm = nullptr;
        SettingsForm = nullptr;
        SetMessageDlgScript(nullptr);
    }

    // The entry sequence up to the loop: both windows, then the main window shown.
    void Start() {
        // The main window is created first and so becomes the application's main form. The
        // settings window must exist before Show, because showing the main window fills its device
        // list and starts the recording. A failed ASSERT in here leaves this helper, not the
        // calling test.
        Application.CreateForm(MainTaviForm);
        Application.CreateForm(SettingsForm);
        ASSERT_FALSE(SettingsForm->Showing());
        MainTaviForm->Show();
        Application.ProcessMessages();
    }
    // The user closes the main window; returns whether it closed.
    bool CloseMain() {
        // Closing hides the window and ends the application but does not destroy the forms, so a
        // test can still look at the recording afterwards. The destroy handler runs in
        // DestroyForms.
        MainTaviForm->Close();
        return !MainTaviForm->Showing() && Application.Terminated();
    }
    // The calls of one kind made since the given point of the call record.
    static std::vector<TWaveInCallRecord> CallsSince(std::size_t from, Call kind) {
        // A test notes the size of the call record before it acts and passes that as the start; a
        // start equal to the size gives an empty result. Records are copied, so the result stays
        // valid while later calls are added.
        std::vector<TWaveInCallRecord> found;
        const auto &calls = ScriptedWaveIn().Calls();
        for (std::size_t i = from; i < calls.size(); ++i)
            if (calls[i].Call == kind)
                found.push_back(calls[i]);
        return found;
    }
    // The user picks an entry of the device list.
    static void Choose(int index) {
        // Setting the index does not restart the recording by itself, so the change handler is
        // called by hand, after the index it has to read is in place.
        SettingsForm->CbWaveInDevice->SetItemIndex(index);
        SettingsForm->CbWaveInDevice->OnChange(SettingsForm->CbWaveInDevice);
    }
    static std::string Status() { return MainTaviForm->StatusBar->Panels[0].Text(); }
    static const TRecordingControl &Rec() { return MainTaviForm->RecordingControl(); }

    // Feeds whole blocks of sound to a device, dispatching the notifications of each.
    static void Feed(UINT device, const TSignal &sound) {
        // Messages are dispatched after each block, so the window handles a returned buffer before
        // more sound arrives, as it would in a running program.
        for (const TBlockSamples &block : ToBlocks(ToPcm(sound))) {
            ScriptedWaveIn().Feed(device, std::as_bytes(std::span(block)));
            Application.ProcessMessages();
        }
    }
    // The dispatch rounds of one bounded wait that runs out, on this machine; the recording
    // runs and the driver withholds its close notifications.
    static int RoundsOfAFullWait() {
        // The length of a wait in dispatch rounds depends on the machine, so it is measured here
        // and not written down as a number. Close notifications must already be withheld when this
        // is called.
        TPassCounter counter;
        return counter.Count([] { MainTaviForm->BoundedWait(); });
    }

    std::vector<std::string> Boxes;     // the text of every warning box, in order
    std::vector<std::string> MemoAtBox; // the memo's text while each box was up
};

TEST_F(App, StartUpListsDevicesRecordsOnDeviceZeroAndPromptsInTheMemo) {
    WaveInDeviceIndex = 1; // the show handler starts on device 0 whatever came before
    Start();
    EXPECT_EQ(Application.MainForm(), MainTaviForm);
    EXPECT_EQ(MainTaviForm->Caption(), " Ombrel Decoder");
    EXPECT_EQ(MainTaviForm->Memo1->Text(), ">");
    EXPECT_EQ(Status(), " In: Line In");
    EXPECT_EQ(WaveInDeviceIndex, 0);
    EXPECT_TRUE(Boxes.empty());
    EXPECT_TRUE(MainTaviForm->Recording());
    EXPECT_FALSE(MainTaviForm->cbAgc->Checked());
    EXPECT_EQ(WaveFormat.nAvgBytesPerSec, 96000u);
    const auto opens = CallsSince(0, Call::Open);
    // Two devices give two format queries at indexes 0 and 1, and the recording's two handles
    // follow at 2 and 3. Another number of usable devices moves these indexes.
    ASSERT_EQ(opens.size(), 4u) << "two format queries, then the two opens of the recording";
    EXPECT_EQ(opens[2].Device, 0u);
    EXPECT_EQ(opens[2].Callback, MainTaviForm->Handle());
    EXPECT_EQ(opens[2].Flags, CALLBACK_WINDOW);
    EXPECT_EQ(MainTaviForm->Icon().Width(), 32);
    EXPECT_EQ(MainTaviForm->ImgScale->Width(), 164);
}

struct TBounds {
    int Left, Top, Width, Height;
    bool operator==(const TBounds &) const = default;
};
// The test framework finds this operator through the type's namespace and uses it in failure
// messages; without it a mismatch would be printed as raw bytes.
std::ostream &operator<<(std::ostream &out, const TBounds &b) {
    return out << b.Left << ", " << b.Top << ", " << b.Width << " x " << b.Height;
}
TBounds BoundsOf(const TControl &c) { return {c.Left(), c.Top(), c.Width(), c.Height()}; }

const TFont WindowFont{"MS Sans Serif", -11, clWindowText, "DEFAULT_CHARSET", 0};

// The two windows as their descriptions build them, before either is shown.
TEST_F(App, MainWindowAsItsDescriptionBuildsIt) {
    // Start is not used here, because showing the main window writes the status panel and the memo
    // and fills the device list. The values checked are those from before that.
    Application.CreateForm(MainTaviForm);
    Application.CreateForm(SettingsForm);
    TMainTaviForm &main = *MainTaviForm;
    EXPECT_EQ(main.Caption(), " Ombrel Decoder");
    EXPECT_EQ(main.ClientWidth(), 492);
    EXPECT_EQ(main.ClientHeight(), 411);
    // Equal minimum and maximum widths fix the outer width at 500, which is 8 more than the client
    // width of 492. A limit of 0 leaves the height free.
    EXPECT_EQ(main.Constraints().MinWidth, 500);
    EXPECT_EQ(main.Constraints().MaxWidth, 500);
    EXPECT_EQ(main.Constraints().MinHeight, 0);
    EXPECT_EQ(main.Constraints().MaxHeight, 0);
    EXPECT_EQ(main.Color(), clBlack);
    EXPECT_EQ(main.Font(), WindowFont);
    EXPECT_EQ(main.Position(), poScreenCenter);
    EXPECT_EQ(main.BorderStyle(), bsSizeable);
    EXPECT_EQ(main.BorderIcons(), AllBorderIcons);
    EXPECT_EQ(main.FormStyle(), fsNormal);

    // The three bands fill the client area from top to bottom: 352 + 38 + 21 = 411. The memo is
    // aligned to the client area, so it gets what the panel and the status bar leave: 411 - 38 -
    // 21 = 352.
    EXPECT_EQ(BoundsOf(*main.Memo1), (TBounds{0, 0, 492, 352}));
    EXPECT_EQ(BoundsOf(*main.Panel1), (TBounds{0, 352, 492, 38}));
    EXPECT_EQ(BoundsOf(*main.StatusBar), (TBounds{0, 390, 492, 21}));
    EXPECT_EQ(main.Memo1->Align(), alClient);
    EXPECT_EQ(main.Panel1->Align(), alBottom);
    EXPECT_EQ(main.Memo1->Color(), clBlack);
    EXPECT_EQ(main.Memo1->Font(), (TFont{"Courier New", -13, clLime, "RUSSIAN_CHARSET", 0}));
    EXPECT_EQ(main.Memo1->ScrollBars(), ssVertical);
    EXPECT_TRUE(main.Memo1->WordWrap());
    EXPECT_FALSE(main.Memo1->ReadOnly());
    EXPECT_EQ(main.Memo1->TabOrder(), 1);
    EXPECT_EQ(main.Panel1->TabOrder(), 2);
    EXPECT_EQ(main.Panel1->BevelOuter(), bvNone);
    EXPECT_EQ(main.Panel1->Color(), clBlack);
    EXPECT_EQ(main.Panel1->Caption(), "");
    EXPECT_TRUE(main.StatusBar->SizeGrip());
    ASSERT_EQ(main.StatusBar->Panels.Count(), 1);
    EXPECT_EQ(main.StatusBar->Panels[0].Width(), 190);
    EXPECT_EQ(main.StatusBar->Panels[0].Bevel(), pbLowered);
    EXPECT_EQ(main.StatusBar->Panels[0].Text(), "");

    // The list needs its element type spelled out, because the pointers are of different control
    // types and no common type would be deduced. The bounds checked below are relative to the
    // panel, not to the window.
    for (TControl *control : std::initializer_list<TControl *>{
             main.ImgScale, main.LedDisplay, main.SpeedButton1, main.SpeedButton2, main.cbAgc})
        EXPECT_EQ(control->Parent(), main.Panel1) << control->Name();
    EXPECT_EQ(BoundsOf(*main.ImgScale), (TBounds{20, 20, 164, 12}));
    EXPECT_TRUE(main.ImgScale->AutoSize());
    const TLedDisplay &led = *main.LedDisplay;
    EXPECT_EQ(BoundsOf(led), (TBounds{19, 11, 150, 8}));
    EXPECT_EQ(led.Color(), clBlack) << "the panel's";
    EXPECT_EQ(led.Orientation(), loHorizontal);
    EXPECT_FALSE(led.Ctl3D());
    EXPECT_EQ(led.Spacing(), 0);
    EXPECT_EQ(led.Max(), 32767);
    EXPECT_EQ(led.Position(), 0);
    // The blocks add up to 35 + 9 + 6 = 50, so with no spacing a display 150 wide has 3 pixels for
    // a block. The maximum of 32767 is the largest 16-bit sample, which makes a block worth about
    // 655.
    EXPECT_EQ((std::vector{led.BlockACount(), led.BlockBCount(), led.BlockCCount()}),
              (std::vector{35, 9, 6}));
    EXPECT_EQ((std::vector{led.ActiveColor1(), led.ActiveColor2(), led.ActiveColor3()}),
              (std::vector{clLime, clYellow, clRed}));
    EXPECT_EQ((std::vector{led.DeadColor1(), led.DeadColor2(), led.DeadColor3()}),
              (std::vector{clBtnShadow, clBtnShadow, clBtnShadow}));
    EXPECT_EQ(BoundsOf(*main.cbAgc), (TBounds{224, 10, 57, 17}));
    EXPECT_EQ(main.cbAgc->Caption(), "AGC");
    EXPECT_EQ(main.cbAgc->Font(), (TFont{"MS Sans Serif", -11, clGreen, "DEFAULT_CHARSET", 0}));
    EXPECT_EQ(main.cbAgc->Color(), clBlack) << "the panel's";
    EXPECT_FALSE(main.cbAgc->Checked());
    EXPECT_EQ(main.cbAgc->TabOrder(), 1);
    EXPECT_EQ(BoundsOf(*main.SpeedButton1), (TBounds{296, 7, 90, 25}));
    EXPECT_EQ(BoundsOf(*main.SpeedButton2), (TBounds{397, 7, 90, 25}));
    EXPECT_EQ(main.SpeedButton1->Caption(), "Clear");
    EXPECT_EQ(main.SpeedButton2->Caption(), "Settings");
    EXPECT_EQ(main.SpeedButton1->Font(), WindowFont);
    EXPECT_TRUE(main.SpeedButton2->Glyph().Empty());

    // The Clear glyph, row by row: silver ground, red cross, black shading.
    const char *const rows[16] = {
        "................", ".RRR.........R..", ".RRRR......RRk..", ".kRRRR....RRk...",
        "..kkRRR..RRk....", "....kRRRRRk.....", ".....kRRRk......", ".....RRRRR......",
        "....RRRkkRR.....", "...RRRk..kRR....", "..RRRk....kR....", ".RRRR......kR...",
        ".RRRk.......k...", ".kRk.........R..", "..k..........k..", "................"};
    const TBitmap &glyph = main.SpeedButton1->Glyph();
    // The size is asserted before the loops, so that a glyph of another size ends the test here
    // and no pixel outside the bitmap is read.
    ASSERT_EQ(glyph.Width(), 16);
    ASSERT_EQ(glyph.Height(), 16);
    for (int y = 0; y < 16; ++y) {
        std::string row;
        for (int x = 0; x < 16; ++x) {
            const TColor c = glyph.Pixel(x, y);
            // A colour outside the three expected ones becomes '?', a character that no expected
            // row contains, so a wrong pixel fails the comparison and shows its place in the
            // printed row.
            row += c == RGB(192, 192, 192) ? '.'
                   : c == RGB(255, 0, 0)   ? 'R'
                   : c == clBlack          ? 'k'
                                           : '?';
        }
        EXPECT_EQ(row, rows[y]) << "row " << y + 1;
    }
}

TEST_F(App, DeviceWindowAsItsDescriptionBuildsIt) {
    Application.CreateForm(MainTaviForm);
    Application.CreateForm(SettingsForm);
    TSettingsForm &settings = *SettingsForm;
    EXPECT_FALSE(settings.Showing());
    EXPECT_EQ(settings.Caption(), " Settings");
    EXPECT_EQ(settings.BorderStyle(), bsDialog);
    EXPECT_EQ(settings.BorderIcons(), biSystemMenu);
    EXPECT_EQ(settings.FormStyle(), fsStayOnTop);
    EXPECT_EQ(settings.ClientWidth(), 235);
    EXPECT_EQ(settings.ClientHeight(), 124);
    EXPECT_EQ(settings.Color(), clBtnFace);
    EXPECT_EQ(settings.Font(), WindowFont);
    EXPECT_EQ(settings.Position(), poScreenCenter);
    // The recorded place is kept although the window is set to be centred. The settings test
    // further down relies on these two numbers, since the window returns to them when it is shown
    // again.
    EXPECT_EQ(settings.Left(), 713);
    EXPECT_EQ(settings.Top(), 168);

    EXPECT_EQ(BoundsOf(*settings.PageControl), (TBounds{0, 0, 235, 124}));
    EXPECT_EQ(settings.PageControl->Align(), alClient);
    EXPECT_EQ(settings.PageControl->ActivePage(), settings.TabSheet2);
    EXPECT_EQ(settings.TabSheet2->Caption(), "Devices");
    EXPECT_EQ(settings.Label2->Parent(), settings.TabSheet2);
    EXPECT_EQ(BoundsOf(*settings.Label2), (TBounds{24, 6, 117, 13}));
    EXPECT_EQ(settings.Label2->Caption(), "Waveform Record (RX) :");
    EXPECT_EQ(settings.CbWaveInDevice->Parent(), settings.TabSheet2);
    EXPECT_EQ(BoundsOf(*settings.CbWaveInDevice), (TBounds{8, 28, 201, 21}));
    EXPECT_EQ(settings.CbWaveInDevice->ItemHeight(), 13);
    EXPECT_EQ(settings.CbWaveInDevice->Font(),
              (TFont{"MS Sans Serif", -11, clWindowText, "RUSSIAN_CHARSET", 0}));
    EXPECT_EQ(settings.CbWaveInDevice->TabOrder(), 0);
    // The list is empty until the main window is shown; creating the settings window asks the
    // driver for nothing that would fill it.
    EXPECT_EQ(settings.CbWaveInDevice->Items.Count(), 0);
    EXPECT_EQ(settings.sbOk->Parent(), settings.TabSheet2);
    EXPECT_EQ(BoundsOf(*settings.sbOk), (TBounds{136, 60, 73, 22}));
    EXPECT_EQ(settings.sbOk->Caption(), "Ok");
    EXPECT_TRUE(settings.sbOk->Glyph().Empty());
}

TEST_F(App, KeysHeardOnTheDeviceReachTheMemoAndTheMeter) {
    Start();
    for (const TBlockSamples &block : ToBlocks(ToPcm(KeySequence("5", 0.1, 0.1)))) {
        ScriptedWaveIn().Feed(0, std::as_bytes(std::span(block)));
        Application.ProcessMessages();
    }
    EXPECT_EQ(MainTaviForm->Memo1->Text(), ">5");
    // The meter follows the latest block and holds no peak, so the silence after the key brings it
    // back to 0.
    EXPECT_EQ(MainTaviForm->LedDisplay->Position(), 0) << "the last block was silent";

    // Clear empties the memo, prompt included; the next key starts the empty memo.
    MainTaviForm->SpeedButton1->Click();
    EXPECT_EQ(MainTaviForm->Memo1->Text(), "");
    // Clear touches the memo and leaves the recording running, which is why the next key arrives
    // without a new start.
    EXPECT_TRUE(MainTaviForm->Recording());
    for (const TBlockSamples &block : ToBlocks(ToPcm(KeySequence("7", 0.1, 0.1)))) {
        ScriptedWaveIn().Feed(0, std::as_bytes(std::span(block)));
        Application.ProcessMessages();
    }
    EXPECT_EQ(MainTaviForm->Memo1->Text(), "7");
}

TEST_F(App, StrictModeIsNamedInTheCaption) {
    Start();
    MainTaviForm->SetStrict(true);
    EXPECT_EQ(MainTaviForm->Caption(), " Ombrel Decoder (strict)");
    EXPECT_TRUE(MainTaviForm->DecodingEngine().Strict());
    MainTaviForm->SetStrict(false);
    EXPECT_EQ(MainTaviForm->Caption(), " Ombrel Decoder");
    EXPECT_FALSE(MainTaviForm->DecodingEngine().Strict());
}

TEST_F(App, TheLogTakesEveryClosedLineAsTheDecoderWroteItWhateverTheMemoShows) {
    TTempDir dir;
    const std::string path = dir.File("keys.log");
    std::ofstream(path) << "kept\n";
    TTranscriptLog log(path);
    Start();
    MainTaviForm->SetTranscriptLog(&log);
    auto hear = [&log](std::string_view keys, double pause) {
        TSignal sound = KeySequence(keys, 0.1, 0.1);
        Append(sound, Pause(pause));
        for (const TBlockSamples &block : ToBlocks(ToPcm(sound))) {
            ScriptedWaveIn().Feed(0, std::as_bytes(std::span(block)));
            Application.ProcessMessages();
        }
        log.Written(std::chrono::seconds(5));
    };
    // Clear and the user's own text in the middle of a line change the memo, not the log.
    hear("12", 0.2);
    MainTaviForm->SpeedButton1->Click();
    MainTaviForm->Memo1->SetText("note: ");
    hear("3", 1.5);
    EXPECT_EQ(MainTaviForm->Memo1->Text().rfind("note: 3 : ", 0), 0u)
        << MainTaviForm->Memo1->Text();
    EXPECT_EQ(Logged(path), "kept\n123 : stamp\n");

    // Rotated away by a rename, then by deleting: the next line starts a new file each time.
    std::rename(path.c_str(), (path + ".1").c_str());
    hear("45", 1.5);
    EXPECT_EQ(Logged(path + ".1"), "kept\n123 : stamp\n");
    EXPECT_EQ(Logged(path), "45 : stamp\n");
    std::remove(path.c_str());
    hear("6", 1.5);
    EXPECT_EQ(Logged(path), "6 : stamp\n");

    // The open line is not in the log until it is closed.
    hear("7", 0.2);
    EXPECT_EQ(Logged(path), "6 : stamp\n");
    MainTaviForm->SetTranscriptLog(nullptr);
}

// The leading digits go together with the one place after them, whatever stands there: "10 : Line
// In" loses three characters and keeps its colon. Text that is too short gives an empty name.
TEST(DeviceEntries, NumberPrefixIsDroppedByPosition) {
    struct TCase {
        const char *Text;
        const char *Name;
    };
    const TCase cases[] = {
        {"0 : Line In", ": Line In"},
        {"10 : Line In", ": Line In"},
        {"123 : Unsupported Device", ": Unsupported Device"},
        {"USB", "B"}, // no digits: one character, then the blank's place
        {"12", ""},
        {"7", ""},
        {"", ""},
        {"1234", ""},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(WithoutDeviceNumber(c.Text), c.Name) << "text '" << c.Text << "'";

    WAVEINCAPSA caps{};
    // A name may fill the whole field, so reading it has to stop at 32 characters even when no NUL
    // is found.
    std::memset(caps.szPname, 'x', sizeof caps.szPname); // all 32 characters, no NUL
    EXPECT_EQ(DeviceName(caps), std::string(32, 'x'));
    // The copy puts a NUL after three characters and leaves the old x's behind it, so this checks
    // that the name ends at the first NUL.
    std::strcpy(caps.szPname, "Mic");
    EXPECT_EQ(DeviceName(caps), "Mic");
}

TEST_F(App, ListOfTwelveWithUnsupportedEntriesAndLongNames) {
    std::vector<TScriptedDevice> devices;
    // Entries 1 and 11 are the unsupported ones, which gives one case with a one-digit number and
    // one with a two-digit number.
    for (int i = 0; i < 12; ++i)
        devices.push_back({"Device " + std::to_string(i), i != 1 && i != 11});
    devices[10].Name = std::string(40, 'n'); // the driver cuts it to what the record holds
    ScriptedWaveIn().SetDevices(devices);
    Start();
    TComboBox &list = *SettingsForm->CbWaveInDevice;
    ASSERT_EQ(list.Items.Count(), 12);
    EXPECT_EQ(list.Items[0], "0 : Device 0");
    EXPECT_EQ(list.Items[1], "1 : Unsupported Device");
    // The record has 32 bytes for a name, one of them for the NUL, so 31 of the 40 characters
    // remain.
    EXPECT_EQ(list.Items[10], "10 : " + std::string(31, 'n'));
    EXPECT_EQ(list.Items[11], "11 : Unsupported Device");
    EXPECT_EQ(CallsSince(0, Call::GetDevCaps).size(), 12u);

    // A two-digit entry gives the same kind of name as a one-digit one.
    list.SetItemIndex(10);
    // With false the call takes over the current selection without building the list again.
    // Calling it directly avoids the restart that the change handler would cause.
    SettingsForm->FillDeviceList(false);
    EXPECT_EQ(SettingsForm->SelectedName, ": " + std::string(31, 'n'));
    EXPECT_EQ(WaveInDeviceIndex, 10);
    // An unsupported two-digit entry keeps the device.
    list.SetItemIndex(11);
    SettingsForm->FillDeviceList(false);
    // The shown name follows the selected entry even when the device does not: name and status say
    // unsupported while the index stays at 10.
    EXPECT_EQ(SettingsForm->SelectedName, ": Unsupported Device");
    EXPECT_EQ(WaveInDeviceIndex, 10);
    EXPECT_EQ(Status(), " In: Unsupported Device");
    EXPECT_EQ(list.Items.Count(), 12) << "only the start-up call builds the list";
}

TEST_F(App, DeviceZeroThatCannotBeQueriedIsStillTriedAtStart) {
    ScriptedWaveIn().SetDevices({{"Broken", true}, {"Good", true}});
    ScriptedWaveIn().FailCall(Call::GetDevCaps, 1, MMSYSERR_NODRIVER);
    Start();
    EXPECT_EQ(SettingsForm->CbWaveInDevice->Items[0], "0 : Unsupported Device");
    EXPECT_EQ(Status(), " In: Unsupported Device");
    EXPECT_EQ(WaveInDeviceIndex, 0);
    // Device 0 fails its capability query and gets no format query. The one query at index 0 is
    // therefore for device 1, and the recording's first open is at index 1.
    EXPECT_EQ(CallsSince(0, Call::Open)[1].Device, 0u) << "one format query, then device 0";
}

TEST_F(App, WithoutDevicesTheListIsEmptyAndTheMapperIsTried) {
    ScriptedWaveIn().SetDevices({});
    Start();
    EXPECT_EQ(SettingsForm->CbWaveInDevice->Items.Count(), 0);
    // An index of -1 turned into an unsigned device number is 0xFFFFFFFF, the value of
    // WAVE_MAPPER, so having no selection leads to the default input.
    EXPECT_EQ(WaveInDeviceIndex, -1);
    EXPECT_EQ(Status(), " In");
    const auto opens = CallsSince(0, Call::Open);
    ASSERT_FALSE(opens.empty());
    EXPECT_EQ(opens[0].Device, WAVE_MAPPER);
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].rfind("Can`t open audio device !\r\n", 0), 0u) << Boxes[0];
    EXPECT_EQ(MemoAtBox, std::vector<std::string>{""}) << "the prompt comes after the box";
    EXPECT_EQ(MainTaviForm->Memo1->Text(), ">");
    EXPECT_FALSE(MainTaviForm->Recording());
}

TEST_F(App, IndexOutOfRangeBeforeTheListIsBuiltSelectsEntryZero) {
    Application.CreateForm(MainTaviForm);
    Application.CreateForm(SettingsForm);
    // With two devices 2 is the first index past the end. The value -1 is replaced as well, since
    // with devices present building the list must end on a real entry.
    for (std::int32_t index : {2, 99, -1, -7}) {
        WaveInDeviceIndex = index;
        SettingsForm->FillDeviceList(true);
        EXPECT_EQ(WaveInDeviceIndex, 0) << "from " << index;
        EXPECT_EQ(SettingsForm->CbWaveInDevice->ItemIndex(), 0) << "from " << index;
    }
}

TEST_F(App, ChangeDuringRecordingRestartsOnTheChosenDevice) {
    Start();
    const std::size_t before = ScriptedWaveIn().Calls().size();
    Choose(1);
    Application.ProcessMessages();
    // A recording holds two handles, so one restart makes two resets, two closes and two opens. No
    // format query is among the opens, because a change does not build the list again.
    EXPECT_EQ(CallsSince(before, Call::Reset).size(), 2u);
    EXPECT_EQ(CallsSince(before, Call::Close).size(), 2u);
    const auto opens = CallsSince(before, Call::Open);
    ASSERT_EQ(opens.size(), 2u);
    EXPECT_EQ(opens[0].Device, 1u);
    EXPECT_EQ(opens[1].Device, 1u);
    EXPECT_EQ(WaveInDeviceIndex, 1);
    EXPECT_EQ(Status(), " In: USB Headset");
    EXPECT_TRUE(MainTaviForm->Recording());

    // Keys now come from the new device only.
    for (const TBlockSamples &block : ToBlocks(ToPcm(KeySequence("9", 0.1, 0.1)))) {
        // Both devices get the same sound, so one 9 in the memo shows that a single device is
        // being heard.
        ScriptedWaveIn().Feed(0, std::as_bytes(std::span(block)));
        ScriptedWaveIn().Feed(1, std::as_bytes(std::span(block)));
        Application.ProcessMessages();
    }
    EXPECT_EQ(MainTaviForm->Memo1->Text(), ">9");

    // Choosing the device in use still stops and starts again.
    const std::size_t again = ScriptedWaveIn().Calls().size();
    Choose(1);
    Application.ProcessMessages();
    EXPECT_EQ(CallsSince(again, Call::Open).size(), 2u);
    EXPECT_TRUE(MainTaviForm->Recording());
}

TEST_F(App, UnsupportedEntryOrTypedTextDuringRecording) {
    ScriptedWaveIn().SetDevices({{"Line In", true}, {"Dead", false}});
    Start();
    std::size_t before = ScriptedWaveIn().Calls().size();
    Choose(1);
    Application.ProcessMessages();
    ASSERT_EQ(CallsSince(before, Call::Open).size(), 2u);
    EXPECT_EQ(CallsSince(before, Call::Open)[0].Device, 0u) << "restarts on the device before";
    EXPECT_EQ(Status(), " In: Unsupported Device");

    // A typed text that names no entry selects none: the restart goes to the default device.
    before = ScriptedWaveIn().Calls().size();
    // "Line" is the beginning of an entry but not the whole of one, and that is not enough to
    // select it.
    SettingsForm->CbWaveInDevice->SetText("Line");
    SettingsForm->CbWaveInDevice->OnChange(SettingsForm->CbWaveInDevice);
    Application.ProcessMessages();
    EXPECT_EQ(WaveInDeviceIndex, -1);
    ASSERT_EQ(CallsSince(before, Call::Open).size(), 2u);
    EXPECT_EQ(CallsSince(before, Call::Open)[0].Device, WAVE_MAPPER);
    // The status is " In" followed by the text without its number. "Line" has no digits, so it
    // loses two characters and leaves "ne".
    EXPECT_EQ(Status(), " Inne");
}

// Half a key heard on the old device and half on the new one make no key: the sample
// history goes with the old device.
TEST_F(App, ARestartForgetsWhatTheOldDeviceWasHearing) {
    Start();
    // One block of tone is too short to count as a key, while two in a row are enough, as the last
    // part of the test shows. The restart is placed exactly between the two.
    const TSignal half = Key('5', BlockSeconds);
    Feed(0, half);
    Choose(1);
    Application.ProcessMessages();
    ASSERT_TRUE(MainTaviForm->Recording());
    Feed(1, half);
    // The pause separates this lone block from the pair fed later, which would otherwise follow it
    // without a gap.
    Feed(1, Pause(4 * BlockSeconds));
    EXPECT_EQ(MainTaviForm->Memo1->Text(), ">");

    // The same two halves on one device are a key.
    Feed(1, half);
    Feed(1, half);
    Feed(1, Pause(4 * BlockSeconds));
    EXPECT_EQ(MainTaviForm->Memo1->Text(), ">5");
}

// A restart waits for the driver once more after the stop's own wait: with no close
// notification coming, both waits run out, and the start then finds a recording running.
TEST_F(App, RestartWaitsTwiceWhenTheDriverNeverConfirmsTheClose) {
    Start();
    ScriptedWaveIn().WithholdCloseNotifications(true);
    // The wait is measured after notifications are withheld, since it would not run out otherwise,
    // and before the call record is noted, so that the measurement stays out of the checks.
    const int full = RoundsOfAFullWait();
    const std::size_t before = ScriptedWaveIn().Calls().size();
    TPassCounter counter;
    const int rounds = counter.Count([] {
        Choose(1);
        Application.ProcessMessages();
    });
    // One round of slack is allowed for each wait: if a full wait takes 20 rounds, at least 38 are
    // required, which a single wait cannot reach.
    EXPECT_GE(rounds, 2 * full - 2) << "the stop's wait, then its own; one takes " << full;
    // The handles are closed and cleared at once, but the recording counts as running until the
    // close is confirmed. The start is therefore refused and no device is opened.
    EXPECT_TRUE(Rec().Recording());
    EXPECT_EQ(Rec().WaveInHandle(), nullptr);
    EXPECT_TRUE(CallsSince(before, Call::Open).empty());
    EXPECT_EQ(Status(), " In: USB Headset") << "the device is settled all the same";
    // The withheld notifications are released and dispatched while the window still exists to
    // receive them.
    ScriptedWaveIn().WithholdCloseNotifications(false);
    ScriptedWaveIn().ReleaseCloseNotifications();
    Application.ProcessMessages();
}

// The main window with a way for the test to act while a wait dispatches messages.
class TNestingForm : public TMainTaviForm {
  public:
    // The number lies in the range that Windows leaves to applications, between WM_USER (0x0400)
    // and 0x7FFF, away from the wave-in messages at 958 to 960.
    static constexpr UINT Act = 0x7F01;
    std::function<void()> OnAct;
    void WndProc(TMessage &message) override {
        // The window handles the message first and the test acts afterwards. An empty OnAct is
        // skipped, since calling an empty std::function throws.
        TMainTaviForm::WndProc(message);
        if (message.Msg == Act && OnAct)
            OnAct();
    }
};

TEST_F(App, ChangeDuringTheRestartsWaitRunsNested) {
    TNestingForm *main = nullptr;
    Application.CreateForm(main);
    // The form is created through a pointer of its own type, so the global has to be set by hand,
    // before the settings window and the show handler use it.
    MainTaviForm = main;
    Application.CreateForm(SettingsForm);
    main->Show();
    Application.ProcessMessages();
    ASSERT_TRUE(main->Recording());
    int nested = 0;
    main->OnAct = [&] {
        ++nested;
        Choose(0); // the user picks entry 0 again while the restart to entry 1 waits
    };
    const std::size_t before = ScriptedWaveIn().Calls().size();
    // The message is posted before the choice and stays in the queue until the restart to device 1
    // dispatches messages in its wait. The nested choice of device 0 then stops, waits and starts
    // completely, and the outer restart continues with a recording already running.
    PostMessage(main->Handle(), TNestingForm::Act, 0, 0);
    Choose(1);
    Application.ProcessMessages();
    EXPECT_EQ(nested, 1);
    EXPECT_TRUE(Boxes.empty());
    EXPECT_TRUE(main->Recording());
    const auto opens = CallsSince(before, Call::Open);
    ASSERT_EQ(opens.size(), 2u)
        << "one start, by the nested restart; the outer one finds it running";
    EXPECT_EQ(opens[0].Device, 0u);
    EXPECT_EQ(WaveInDeviceIndex, 0);
    EXPECT_EQ(Status(), " In: Line In");
}

TEST_F(App, ChangeWhileNotRecordingDoesNothing) {
    // The count includes the format queries: opens 1 and 2 ask about the two devices, and open 3
    // is the first that would give the recording a handle.
    ScriptedWaveIn().FailCall(Call::Open, 3, MMSYSERR_ALLOCATED); // the recording's first open
    Start();
    ASSERT_EQ(Boxes.size(), 1u);
    ASSERT_FALSE(MainTaviForm->Recording());
    const std::size_t before = ScriptedWaveIn().Calls().size();
    Choose(1);
    Application.ProcessMessages();
    EXPECT_EQ(ScriptedWaveIn().Calls().size(), before) << "no device call";
    // The list's own selection has moved to 1, but the program does not take it over while nothing
    // is recording.
    EXPECT_EQ(WaveInDeviceIndex, 0);
    EXPECT_EQ(Status(), " In: Line In");
}

TEST_F(App, SettingsShowsOneWindowAtItsRecordedPlaceAndHides) {
    Start();
    EXPECT_EQ(SettingsForm->SavedLeft, 713);
    EXPECT_EQ(SettingsForm->SavedTop, 168);
    MainTaviForm->SpeedButton2->Click();
    EXPECT_TRUE(SettingsForm->Showing());
    MainTaviForm->SpeedButton2->Click(); // brings the same window to the front
    EXPECT_TRUE(SettingsForm->Showing());
    // The move is there to be undone: the window must come back at 713, 168 and not at 10, 20.
    SettingsForm->SetBounds(10, 20, SettingsForm->Width(), SettingsForm->Height());
    SettingsForm->sbOk->Click();
    EXPECT_FALSE(SettingsForm->Showing());
    MainTaviForm->SpeedButton2->Click();
    EXPECT_EQ(SettingsForm->Left(), 713);
    EXPECT_EQ(SettingsForm->Top(), 168);
    EXPECT_EQ(SettingsForm->CbWaveInDevice->ItemIndex(), 0) << "list and selection kept";
    EXPECT_EQ(SettingsForm->CbWaveInDevice->Items.Count(), 2);
    SettingsForm->Close(); // the close box hides it
    EXPECT_FALSE(SettingsForm->Showing());
    EXPECT_FALSE(Application.Terminated());
}

// Closing in each state the recording can be in: what the close query asks of the
// device, and which handles the destroy handler still resets and closes.
TEST_F(App, ClosingWhileRecordingStopsAndLeavesNothingOpen) {
    Start();
    ASSERT_TRUE(MainTaviForm->Recording());
    const std::size_t before = ScriptedWaveIn().Calls().size();
    EXPECT_TRUE(CloseMain());
    EXPECT_FALSE(Rec().Recording());
    EXPECT_EQ(Rec().WaveInHandle(), nullptr);
    EXPECT_EQ(Rec().WaveInHandle2(), nullptr);
    EXPECT_EQ(CallsSince(before, Call::Close).size(), 2u);
    const std::size_t closed = ScriptedWaveIn().Calls().size();
    // The forms are destroyed here so that the device calls of the destroy handler can be counted.
    // TearDown then calls DestroyForms again with no forms left.
    Application.DestroyForms();
    EXPECT_EQ(ScriptedWaveIn().Calls().size(), closed) << "nothing left to release";
}

TEST_F(App, ClosingWhenIdleMakesNoDeviceCall) {
    ScriptedWaveIn().SetDevices({});
    Start(); // the open fails: Idle
    const std::size_t before = ScriptedWaveIn().Calls().size();
    EXPECT_TRUE(CloseMain());
    Application.DestroyForms();
    EXPECT_EQ(ScriptedWaveIn().Calls().size(), before);
}

TEST_F(App, ClosingAfterAFailedStartReleasesBothHandlesOnDestroy) {
    ScriptedWaveIn().FailCall(Call::Start, 1, MMSYSERR_NOMEM);
    Start();
    ASSERT_EQ(Boxes.size(), 1u);
    ASSERT_FALSE(MainTaviForm->Recording());
    // The handles are copied now, because Rec reads through the main window, which no longer
    // exists when they are compared below.
    HWAVEIN first = Rec().WaveInHandle(), second = Rec().WaveInHandle2();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    const std::size_t before = ScriptedWaveIn().Calls().size();
    EXPECT_TRUE(CloseMain());
    EXPECT_EQ(ScriptedWaveIn().Calls().size(), before) << "no stop was requested";
    Application.DestroyForms();
    const auto resets = CallsSince(before, Call::Reset);
    const auto closes = CallsSince(before, Call::Close);
    ASSERT_EQ(resets.size(), 2u);
    ASSERT_EQ(closes.size(), 2u);
    // The two handles are released in the order they were opened. Checking the first reset and the
    // last close covers both of them.
    EXPECT_EQ(resets[0].Handle, first);
    EXPECT_EQ(closes[1].Handle, second);
}

TEST_F(App, ClosingAfterAHalfOpenStartReleasesTheFirstHandleOnDestroy) {
    // Two format queries and the first handle come before it, so open 4 fails with one handle
    // already open. The destroy handler must release that one and pass over the empty second.
    ScriptedWaveIn().FailCall(Call::Open, 4, MMSYSERR_ALLOCATED); // the recording's second open
    Start();
    ASSERT_EQ(Boxes.size(), 1u);
    HWAVEIN first = Rec().WaveInHandle();
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(Rec().WaveInHandle2(), nullptr);
    const std::size_t before = ScriptedWaveIn().Calls().size();
    EXPECT_TRUE(CloseMain());
    Application.DestroyForms();
    const auto resets = CallsSince(before, Call::Reset);
    const auto closes = CallsSince(before, Call::Close);
    ASSERT_EQ(resets.size(), 1u);
    ASSERT_EQ(closes.size(), 1u);
    EXPECT_EQ(resets[0].Handle, first);
    EXPECT_EQ(closes[0].Handle, first);
}

TEST_F(App, ClosingIsGrantedWhenTheDriverNeverConfirmsTheClose) {
    Start();
    ScriptedWaveIn().WithholdCloseNotifications(true);
    const int full = RoundsOfAFullWait();
    TPassCounter counter;
    const int rounds = counter.Count([this] { EXPECT_TRUE(CloseMain()); });
    // Closing may be delayed by the driver but not refused: both waits run out and the window
    // closes all the same. For a full wait of 20 rounds at least 38 are expected.
    EXPECT_GE(rounds, 2 * full - 2) << "the stop's wait, then its own; one takes " << full;
    EXPECT_TRUE(Rec().Recording()) << "both waits ran out";
    EXPECT_EQ(Rec().WaveInHandle(), nullptr);
    const std::size_t before = ScriptedWaveIn().Calls().size();
    Application.DestroyForms();
    // The handles were already cleared by the stop, so the destroy handler makes no further calls
    // even though the recording still counts as running.
    EXPECT_EQ(ScriptedWaveIn().Calls().size(), before);
    ScriptedWaveIn().WithholdCloseNotifications(false);
}

} // namespace

int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // The display variable is removed before Initialize, so the toolkit starts without a display
    // even on a machine that has one. This order is the reason for having a main function here.
    unsetenv("DISPLAY"); // the windows keep their state without showing
    Application.Initialize();
    return RUN_ALL_TESTS();
}
