// The recording control on the scripted driver: the start and stop sequences,
// the three notifications, every failure with its warning box, and the order
// in which flags change while boxes and waits dispatch notifications.
#include "capture/RecordingControl.h"
#include "capture/PublicConst.h"
#include "capture/mmErrMsg.h"
#include "controls/Cmp_LedDisplay.h"
#include "dsp/DecodingEngine.h"
#include "platform/toolkit/Dialogs.h"
#include "platform/wavein/ScriptedDriver.h"
#include "tests/support/DtmfSynth.h"
#include "tests/support/MemoHost.h"
#include "tests/support/PassCounter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Hands every message posted to its handle to the control, as the main window does.
struct TForwarder : TMessageTarget {
    std::function<void(const TMessage &)> Forward;
    void Dispatch(TMessage &message) override { Forward(message); }
};

// One warning box as the user saw it, with the flags at that moment.
struct TBox {
    std::string Text;
    bool Recording;
    bool Stopping;
};

std::string OpenFailureText(MMRESULT result) {
    return std::string("Can`t open audio device !\r\n") + TranslateMMError(result);
}

// The state of a recording as its fields show it.
std::string StateOf(const TRecordingControl &control) {
    const bool first = control.WaveInHandle() != nullptr;
    const bool second = control.WaveInHandle2() != nullptr;
    const bool recording = control.Recording(), stopping = control.Stopping();
    if (!first && !second && !recording && !stopping)
        return "Idle";
    if (first && second && !recording)
        return stopping ? "Failed" : "Opening";
    if (first && second && recording && !stopping)
        return "Recording";
    if (!first && !second && recording && stopping)
        return "Stopping";
    if (first && !second && !recording)
        return "Half-open";
    return "unlisted";
}

class RecordingControlTest : public ::testing::Test {
  protected:
    void SetUp() override {
        FillWaveFormat();
        WaveInDeviceIndex = 0;
        Renew();
        Forwarder.Forward = [this](const TMessage &message) {
            Control().HandleNotification(message);
        };
        // The flags are taken as the user closes the box, after what it dispatched.
        SetMessageDlgScript([this](const std::string &text) {
            if (DispatchInBox)
                DispatchPostedMessages();
            Boxes.push_back({text, Control().Recording(), Control().Stopping()});
        });
    }
    void TearDown() override {
        SetMessageDlgScript(nullptr);
        Control().ResetAndCloseOpenHandles();
        ReleaseWindowHandle(Window);
        ScriptedWaveIn().ReleaseCloseNotifications();
        DispatchPostedMessages();
    }
    static std::vector<TWaveInCall> CallKinds() {
        std::vector<TWaveInCall> kinds;
        for (const TWaveInCallRecord &call : ScriptedWaveIn().Calls())
            kinds.push_back(call.Call);
        return kinds;
    }
    static std::size_t CallCount(TWaveInCall call) { return ScriptedWaveIn().Calls(call).size(); }
    // Starts and dispatches both open notifications.
    void StartRecording() {
        Control().SwitchRecording(true);
        DispatchPostedMessages();
        ASSERT_TRUE(Control().Recording());
    }
    // Feeds whole blocks one at a time, dispatching the notifications of each.
    static void FeedBlocks(const TPcm &pcm) {
        for (const TBlockSamples &block : ToBlocks(pcm)) {
            ScriptedWaveIn().Feed(0, AsBuffer(block));
            DispatchPostedMessages();
        }
    }
    TMessage Message(UINT msg, LPARAM lParam = 0) const { return {Window, msg, 0, lParam}; }
    LPARAM HeaderAddress(int i) { return reinterpret_cast<LPARAM>(&Control().WaveHeaders()[i]); }

    // A fresh control with a fresh engine, for each case of a table.
    void Renew() {
        if (Rig) {
            Rig->Control.ResetAndCloseOpenHandles();
            DispatchPostedMessages(); // what the old control had coming stays with it
        }
        Rig.reset();
        Rig = std::make_unique<TRig>(Window, Meter);
        ScriptedWaveIn().Reset();
        ScriptedWaveIn().SetDevices({{"Line in"}, {"Headset"}});
        DispatchPostedMessages();
        Boxes.clear();
    }
    TRecordingControl &Control() { return Rig->Control; }
    TMemoHost &Host() { return Rig->Host; }

    struct TRig {
        TRig(HWND window, TLedDisplay &meter) : Control(window, Engine, meter) {}
        TMemoHost Host;
        TDecodingEngine Engine{Host};
        TRecordingControl Control;
    };

    TLedDisplay Meter{nullptr};
    TForwarder Forwarder;
    HWND Window = AllocateWindowHandle(Forwarder);
    std::unique_ptr<TRig> Rig;
    std::vector<TBox> Boxes;
    bool DispatchInBox = false; // the boxes dispatch what is posted, as a real box does
};

TEST(PublicConstTest, FillWaveFormatWritesMono16Bit48k) {
    WaveFormat = WAVEFORMATEX{9, 9, 9, 9, 9, 9, 9};
    FillWaveFormat();
    EXPECT_EQ(WaveFormat.wFormatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(WaveFormat.nChannels, 1);
    EXPECT_EQ(WaveFormat.nSamplesPerSec, 48000u);
    EXPECT_EQ(WaveFormat.nAvgBytesPerSec, 96000u);
    EXPECT_EQ(WaveFormat.nBlockAlign, 2);
    EXPECT_EQ(WaveFormat.wBitsPerSample, 16);
    EXPECT_EQ(WaveFormat.cbSize, 0);
}

TEST_F(RecordingControlTest, StartOpensTwiceQueuesFourHeadersAndStartsTheFirstHandle) {
    Control().SwitchRecording(true);

    using enum TWaveInCall;
    EXPECT_EQ(CallKinds(),
              (std::vector{Open, Open, PrepareHeader, AddBuffer, PrepareHeader, AddBuffer,
                           PrepareHeader, AddBuffer, PrepareHeader, AddBuffer, Start}));
    const auto opens = ScriptedWaveIn().Calls(Open);
    EXPECT_EQ(opens[0].Handle, Control().WaveInHandle());
    EXPECT_EQ(opens[1].Handle, Control().WaveInHandle2());
    EXPECT_NE(Control().WaveInHandle(), Control().WaveInHandle2());
    for (const TWaveInCallRecord &open : opens) {
        EXPECT_EQ(open.Device, 0u);
        EXPECT_EQ(open.Record, &WaveFormat);
        EXPECT_EQ(open.Callback, Window);
        EXPECT_EQ(open.Instance, 0u);
        EXPECT_EQ(open.Flags, CALLBACK_WINDOW);
    }
    for (const TWaveInCallRecord &call : ScriptedWaveIn().Calls()) {
        if (call.Call != Open) {
            EXPECT_EQ(call.Handle, Control().WaveInHandle()); // the second never gets buffers
        }
    }
    const auto adds = ScriptedWaveIn().Calls(AddBuffer);
    for (int i = 0; i < WaveBufferCount; ++i) {
        const WAVEHDR &header = Control().WaveHeaders()[i];
        EXPECT_EQ(adds[i].Record, &header);
        EXPECT_EQ(header.lpData, Control().WaveBuffers()[i].data());
        EXPECT_EQ(header.dwBufferLength, 2048u);
        EXPECT_EQ(header.dwUser, 0u);
        EXPECT_TRUE(header.dwFlags & WHDR_PREPARED);
    }
    EXPECT_TRUE(Boxes.empty());

    // Recording only once the driver confirms an open; each open notification sets it.
    EXPECT_FALSE(Control().Recording());
    for (int n = 1; n <= 2; ++n) {
        Control().HandleNotification(Message(MM_WIM_OPEN));
        EXPECT_TRUE(Control().Recording());
        EXPECT_EQ(Control().OpenCount(), 0);
    }
    EXPECT_EQ(DispatchPostedMessages(), 2); // the driver's own two
    EXPECT_FALSE(Control().Stopping());
}

TEST_F(RecordingControlTest, OpensTheChosenDeviceWithMinusOneAsTheDefault) {
    const std::vector<std::pair<std::int32_t, UINT>> cases{{1, 1u}, {-1, WAVE_MAPPER}};
    for (auto [index, device] : cases) {
        Renew();
        WaveInDeviceIndex = index;
        StartRecording();
        for (const TWaveInCallRecord &open : ScriptedWaveIn().Calls(TWaveInCall::Open))
            EXPECT_EQ(open.Device, device) << index;
        Control().SwitchRecording(false);
        EXPECT_FALSE(Control().Recording()) << index;
    }
}

// Every transition between the states a recording can be in, read off the control's fields.
TEST_F(RecordingControlTest, TransitionsBetweenStates) {
    using TStep = std::function<void()>;
    const TStep idle = [] {};
    const TStep opening = [this] { Control().SwitchRecording(true); };
    const TStep recording = [this] { StartRecording(); };
    const TStep failed = [this] { // a re-queue failed; three buffers go on circulating
        StartRecording();
        ScriptedWaveIn().FailCall(TWaveInCall::AddBuffer, 5, MMSYSERR_NOMEM);
        FeedBlocks(ToPcm(Pause(BlockSeconds)));
    };
    const TStep start = [this] { Control().SwitchRecording(true); };
    const TStep stop = [this] { Control().SwitchRecording(false); };
    const TStep oneBlock = [] { FeedBlocks(ToPcm(Pause(BlockSeconds))); };
    const auto failing = [](TWaveInCall call, int n, TStep then) {
        return [call, n, then] {
            ScriptedWaveIn().FailCall(call, n, MMSYSERR_ERROR);
            then();
        };
    };
    struct TCase {
        const char *From;
        TStep Reach;
        const char *Event;
        TStep Act;
        const char *To;
    };
    const TCase cases[] = {
        {"Idle", idle, "start", start, "Opening"},
        {"Idle", idle, "start, first open fails", failing(TWaveInCall::Open, 1, start), "Idle"},
        {"Idle", idle, "start, second open fails", failing(TWaveInCall::Open, 2, start),
         "Half-open"},
        {"Idle", idle, "start, waveInStart fails", failing(TWaveInCall::Start, 1, start), "Failed"},
        {"Opening", opening, "open notification",
         [this] { Control().HandleNotification(Message(MM_WIM_OPEN)); }, "Recording"},
        {"Recording", recording, "block whose re-queue fails",
         failing(TWaveInCall::AddBuffer, 5, oneBlock), "Failed"},
        {"Recording", recording, "block", oneBlock, "Recording"},
        {"Recording", recording, "start", start, "Recording"},
        {"Failed", failed, "block", oneBlock, "Failed"},
        {"Opening", opening, "stop", stop, "Idle"},
        {"Recording", recording, "stop", stop, "Idle"},
        {"Failed", failed, "stop", stop, "Idle"},
    };
    for (const TCase &c : cases) {
        Renew();
        c.Reach();
        ASSERT_EQ(StateOf(Control()), c.From) << c.From;
        c.Act();
        EXPECT_EQ(StateOf(Control()), c.To) << c.From << ", " << c.Event;
    }
}

// A stop passes through Stopping: the state its wait dispatches in.
TEST_F(RecordingControlTest, StopWaitsInTheStoppingState) {
    StartRecording();
    std::string during;
    TPassCounter counter;
    counter.OnPass = [&] {
        if (during.empty())
            during = StateOf(Control());
    };
    counter.StartCounting();
    Control().SwitchRecording(false);
    counter.StopCounting();
    EXPECT_EQ(during, "Stopping");
    EXPECT_EQ(StateOf(Control()), "Idle");
}

TEST_F(RecordingControlTest, StartWhileRecordingDoesNothing) {
    StartRecording();
    const auto calls = ScriptedWaveIn().Calls().size();
    Control().SwitchRecording(true);
    EXPECT_EQ(ScriptedWaveIn().Calls().size(), calls);
    EXPECT_TRUE(Boxes.empty());
    EXPECT_TRUE(Control().Recording());
}

// A start request while a handle is open and no recording runs would open new handles over
// the old ones; it is refused so that no open handle is ever lost.
TEST_F(RecordingControlTest, StartWhileAHandleIsStillOpenKeepsTheOpenHandles) {
    struct TCase {
        const char *Name;
        std::optional<std::pair<TWaveInCall, int>> Failing; // the failing call and its number
    };
    const TCase cases[] = {{"opening", std::nullopt},
                           {"half-open", std::pair{TWaveInCall::Open, 2}},
                           {"failed", std::pair{TWaveInCall::Start, 1}}};
    for (const TCase &c : cases) {
        Renew();
        if (c.Failing)
            ScriptedWaveIn().FailCall(c.Failing->first, c.Failing->second, MMSYSERR_ALLOCATED);
        Control().SwitchRecording(true);
        const HWAVEIN first = Control().WaveInHandle(), second = Control().WaveInHandle2();
        ASSERT_NE(first, nullptr) << c.Name;
        const auto calls = ScriptedWaveIn().Calls().size();
        const auto boxes = Boxes.size();

        Control().SwitchRecording(true);
        EXPECT_EQ(ScriptedWaveIn().Calls().size(), calls) << c.Name;
        EXPECT_EQ(Boxes.size(), boxes) << c.Name;
        EXPECT_EQ(Control().WaveInHandle(), first) << c.Name;
        EXPECT_EQ(Control().WaveInHandle2(), second) << c.Name;
    }
}

TEST_F(RecordingControlTest, StopRightAfterStartEndsIdle) {
    Meter.SetPosition(7);
    Control().SwitchRecording(true);
    const HWAVEIN first = Control().WaveInHandle(), second = Control().WaveInHandle2();

    Control().SwitchRecording(false);

    EXPECT_FALSE(Control().Recording());
    EXPECT_FALSE(Control().Stopping());
    EXPECT_EQ(Control().WaveInHandle(), nullptr);
    EXPECT_EQ(Control().WaveInHandle2(), nullptr);
    EXPECT_EQ(Control().CloseCount(), 0);
    EXPECT_EQ(Meter.Position(), 0);
    // The returned buffers were neither processed nor queued again.
    EXPECT_TRUE(Host().Levels.empty());
    EXPECT_EQ(CallCount(TWaveInCall::AddBuffer), 4u);
    using enum TWaveInCall;
    const auto kinds = CallKinds();
    EXPECT_EQ(std::vector(kinds.end() - 4, kinds.end()), (std::vector{Reset, Close, Reset, Close}));
    const auto &calls = ScriptedWaveIn().Calls();
    for (std::size_t n = calls.size() - 4; n < calls.size(); ++n) {
        EXPECT_EQ(calls[n].Handle, n < calls.size() - 2 ? first : second);
        EXPECT_EQ(calls[n].Result, MMSYSERR_NOERROR);
    }
}

TEST_F(RecordingControlTest, FilledBlocksReachTheEngineAndGoBackToTheDriver) {
    StartRecording();
    const TPcm sound = ToPcm(KeySequence("5", 0.1, 0.2));
    FeedBlocks(sound);

    const std::size_t blocks = ToBlocks(sound).size();
    EXPECT_EQ(Host().Levels.size(), blocks);
    EXPECT_NE(Host().Text.find('5'), std::string::npos) << Host().Text;
    const auto adds = ScriptedWaveIn().Calls(TWaveInCall::AddBuffer);
    ASSERT_EQ(adds.size(), 4 + blocks);
    for (std::size_t n = 4; n < adds.size(); ++n) {
        EXPECT_EQ(adds[n].Record, &Control().WaveHeaders()[n % 4]); // in queue order
        EXPECT_EQ(adds[n].Result, MMSYSERR_NOERROR);
    }
    EXPECT_EQ(CallCount(TWaveInCall::PrepareHeader), 4u); // never prepared again
    EXPECT_TRUE(Boxes.empty());
}

TEST_F(RecordingControlTest, DataWhileStoppingIsQueuedAgainUnprocessed) {
    // The add of the last header fails: the device runs with three buffers, Stopping set.
    ScriptedWaveIn().FailCall(TWaveInCall::AddBuffer, 4, MMSYSERR_NOMEM);
    Control().SwitchRecording(true);
    ASSERT_TRUE(Control().Stopping());
    ASSERT_EQ(Boxes.size(), 1u);

    FeedBlocks(ToPcm(Pause(BlockSeconds * 5)));

    EXPECT_TRUE(Host().Levels.empty());
    const auto adds = ScriptedWaveIn().Calls(TWaveInCall::AddBuffer);
    ASSERT_EQ(adds.size(), 4u + 5u);
    for (std::size_t n = 4; n < adds.size(); ++n) {
        EXPECT_EQ(adds[n].Record, &Control().WaveHeaders()[(n - 4) % 3]);
        EXPECT_EQ(adds[n].Result, MMSYSERR_NOERROR);
    }
    EXPECT_EQ(Boxes.size(), 1u);
}

TEST_F(RecordingControlTest, FailedReQueueShowsItsBoxThenMarksTheRecordingFailed) {
    StartRecording();
    ScriptedWaveIn().FailCall(TWaveInCall::AddBuffer, 5, MMSYSERR_NOMEM);

    FeedBlocks(ToPcm(Pause(BlockSeconds * 4)));

    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Text, TranslateMMError(MMSYSERR_NOMEM));
    EXPECT_TRUE(Boxes[0].Recording);
    EXPECT_FALSE(Boxes[0].Stopping);
    EXPECT_FALSE(Control().Recording());
    EXPECT_TRUE(Control().Stopping());
    // Only the block whose re-queue failed was processed; header 0 stays out of the queue.
    EXPECT_EQ(Host().Levels.size(), 1u);
    const auto adds = ScriptedWaveIn().Calls(TWaveInCall::AddBuffer);
    ASSERT_EQ(adds.size(), 4u + 4u);
    for (std::size_t n = 5; n < adds.size(); ++n)
        EXPECT_NE(adds[n].Record, &Control().WaveHeaders()[0]);
}

// One case per failing call of a start: the boxes shown, and the state the start leaves.
TEST_F(RecordingControlTest, EveryFailureOfAStartShowsItsBoxAndLeavesItsState) {
    struct TCase {
        const char *Name;
        TWaveInCall Call;
        int N;
        MMRESULT Result;
        std::vector<std::string> Texts;
        bool Stopping, FirstOpen, SecondOpen;
        std::size_t Prepares, Adds, Starts;
    };
    const std::vector<TCase> cases{
        {"first open",
         TWaveInCall::Open,
         1,
         MMSYSERR_ALLOCATED,
         {OpenFailureText(MMSYSERR_ALLOCATED)},
         false,
         false,
         false,
         0,
         0,
         0},
        {"second open",
         TWaveInCall::Open,
         2,
         MMSYSERR_BADDEVICEID,
         {OpenFailureText(MMSYSERR_BADDEVICEID)},
         false,
         true,
         false,
         0,
         0,
         0},
        // The add of the same header follows and fails on its own: the header is unprepared.
        {"prepare of header 0",
         TWaveInCall::PrepareHeader,
         1,
         MMSYSERR_NOMEM,
         {TranslateMMError(MMSYSERR_NOMEM), TranslateMMError(WAVERR_UNPREPARED)},
         true,
         true,
         true,
         4,
         4,
         1},
        {"add of header 2",
         TWaveInCall::AddBuffer,
         3,
         MMSYSERR_INVALPARAM,
         {TranslateMMError(MMSYSERR_INVALPARAM)},
         true,
         true,
         true,
         4,
         4,
         1},
        {"start",
         TWaveInCall::Start,
         1,
         MMSYSERR_NOTENABLED,
         {TranslateMMError(MMSYSERR_NOTENABLED)},
         true,
         true,
         true,
         4,
         4,
         1},
    };
    for (const TCase &c : cases) {
        Renew();
        ScriptedWaveIn().FailCall(c.Call, c.N, c.Result);

        Control().SwitchRecording(true);

        std::vector<std::string> texts;
        for (const TBox &box : Boxes)
            texts.push_back(box.Text);
        EXPECT_EQ(texts, c.Texts) << c.Name;
        EXPECT_FALSE(Boxes.at(0).Stopping) << c.Name; // flags change after the box, not before
        EXPECT_FALSE(Control().Recording()) << c.Name;
        EXPECT_EQ(Control().Stopping(), c.Stopping) << c.Name;
        EXPECT_EQ(Control().WaveInHandle() != nullptr, c.FirstOpen) << c.Name;
        EXPECT_EQ(Control().WaveInHandle2() != nullptr, c.SecondOpen) << c.Name;
        EXPECT_EQ(CallCount(TWaveInCall::PrepareHeader), c.Prepares) << c.Name;
        EXPECT_EQ(CallCount(TWaveInCall::AddBuffer), c.Adds) << c.Name;
        EXPECT_EQ(CallCount(TWaveInCall::Start), c.Starts) << c.Name;
        if (c.Prepares == 0) {
            for (const WAVEHDR &header : Control().WaveHeaders())
                EXPECT_EQ(header.lpData, nullptr) << c.Name; // headers untouched
        }

        // The window's destruction closes whatever the start left open, and only that.
        const HWAVEIN first = Control().WaveInHandle();
        Control().ResetAndCloseOpenHandles();
        const auto closes = ScriptedWaveIn().Calls(TWaveInCall::Close);
        EXPECT_EQ(closes.size(), std::size_t(c.FirstOpen) + c.SecondOpen) << c.Name;
        for (const TWaveInCallRecord &close : closes)
            EXPECT_EQ(close.Result, MMSYSERR_NOERROR) << c.Name;
        EXPECT_EQ(Control().WaveInHandle(), first) << c.Name; // fields keep their values
    }
}

// A failed open clears Recording only once its box is closed: an open notification that the
// box dispatches (another handle's, or the first handle's own) must not outlive the failure.
TEST_F(RecordingControlTest, AFailedOpenClearsRecordingAfterItsBox) {
    for (int failing : {1, 2}) {
        Renew();
        DispatchInBox = true;
        ScriptedWaveIn().FailCall(TWaveInCall::Open, failing, MMSYSERR_ALLOCATED);
        if (failing == 1) // a notification still on its way when the start begins
            PostMessage(Window, MM_WIM_OPEN, 0, 0);

        Control().SwitchRecording(true);

        ASSERT_EQ(Boxes.size(), 1u) << "open " << failing;
        EXPECT_TRUE(Boxes[0].Recording) << "open " << failing << ": the box saw the notification";
        EXPECT_FALSE(Control().Recording()) << "open " << failing;
        EXPECT_FALSE(Control().Stopping()) << "open " << failing;
    }
}

TEST_F(RecordingControlTest, OpenNotificationsDuringAFailureBoxSeeTheFlagsAsTheyWere) {
    ScriptedWaveIn().FailCall(TWaveInCall::Start, 1, MMSYSERR_NOTENABLED);
    DispatchInBox = true;

    Control().SwitchRecording(true);

    // The box dispatched both open notifications: Recording was set while it was up, and the
    // failure's flags were written only after it closed.
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_TRUE(Boxes[0].Recording);
    EXPECT_FALSE(Boxes[0].Stopping);
    EXPECT_FALSE(Control().Recording());
    EXPECT_TRUE(Control().Stopping());
}

TEST_F(RecordingControlTest, TheSecondCloseNotificationEndsTheRecording) {
    StartRecording();
    Meter.SetPosition(9);
    Control().HandleNotification(Message(MM_WIM_CLOSE));
    EXPECT_EQ(Control().CloseCount(), 1);
    EXPECT_TRUE(Control().Recording());
    EXPECT_FALSE(Control().Stopping());
    EXPECT_EQ(Meter.Position(), 9);

    Control().HandleNotification(Message(MM_WIM_CLOSE));
    EXPECT_EQ(Control().CloseCount(), 0);
    EXPECT_FALSE(Control().Recording());
    EXPECT_FALSE(Control().Stopping());
    EXPECT_EQ(Meter.Position(), 0);
}

TEST_F(RecordingControlTest, StopWithoutCloseNotificationsWaitsExactly3001Passes) {
    StartRecording();
    ScriptedWaveIn().WithholdCloseNotifications(true);
    TPassCounter counter;
    counter.StartCounting();
    const auto start = std::chrono::steady_clock::now();

    Control().SwitchRecording(false);

    const std::chrono::duration<double> waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(counter.StopCounting(), BoundedWaitPasses);
    EXPECT_GE(waited.count(), BoundedWaitPasses / 1000.0) << "every pass sleeps a millisecond";
    EXPECT_TRUE(Control().Recording());
    EXPECT_TRUE(Control().Stopping());
    EXPECT_EQ(Control().WaveInHandle(), nullptr);
    // A start now does nothing: the recording still counts as running.
    const auto calls = ScriptedWaveIn().Calls().size();
    Control().SwitchRecording(true);
    EXPECT_EQ(ScriptedWaveIn().Calls().size(), calls);
    // The closes, once they come, end it.
    ScriptedWaveIn().ReleaseCloseNotifications();
    DispatchPostedMessages();
    EXPECT_FALSE(Control().Recording());
    EXPECT_FALSE(Control().Stopping());
}

// Reset and close are not looked at: whichever of them fails, no box, the stop goes on with
// the remaining calls, both fields become 0, and the wait ends as the notifications allow.
TEST_F(RecordingControlTest, AFailedResetOrCloseIsNotReported) {
    struct TCase {
        const char *Name;
        TWaveInCall Call;
        int N;
        bool Ended; // both close notifications come, so the wait ends early
    };
    // A failed reset leaves the buffers queued, so the close of that handle fails as well.
    const TCase cases[] = {{"first reset", TWaveInCall::Reset, 1, false},
                           {"first close", TWaveInCall::Close, 1, false},
                           {"second reset", TWaveInCall::Reset, 2, true},
                           {"second close", TWaveInCall::Close, 2, false}};
    for (const TCase &c : cases) {
        Renew();
        StartRecording();
        const HWAVEIN first = Control().WaveInHandle(), second = Control().WaveInHandle2();
        ScriptedWaveIn().FailCall(c.Call, c.N, MMSYSERR_NOMEM);
        const std::size_t before = ScriptedWaveIn().Calls().size();
        TPassCounter counter;
        counter.StartCounting();

        Control().SwitchRecording(false);

        const int passes = counter.StopCounting();
        EXPECT_TRUE(Boxes.empty()) << c.Name;
        EXPECT_EQ(Control().WaveInHandle(), nullptr) << c.Name;
        EXPECT_EQ(Control().WaveInHandle2(), nullptr) << c.Name;
        using enum TWaveInCall;
        const auto &calls = ScriptedWaveIn().Calls();
        std::vector<std::pair<TWaveInCall, HWAVEIN>> made;
        for (std::size_t n = before; n < calls.size(); ++n)
            made.emplace_back(calls[n].Call, calls[n].Handle);
        EXPECT_EQ(made, (std::vector<std::pair<TWaveInCall, HWAVEIN>>{
                            {Reset, first}, {Close, first}, {Reset, second}, {Close, second}}))
            << c.Name;
        EXPECT_EQ(Control().Recording(), !c.Ended) << c.Name;
        if (c.Ended)
            EXPECT_LT(passes, BoundedWaitPasses) << c.Name;
        else
            EXPECT_EQ(passes, BoundedWaitPasses) << c.Name;

        // What the failure left open is closed here, so that no handle outlives the case.
        for (HWAVEIN handle : {first, second}) {
            waveInReset(handle);
            waveInClose(handle);
        }
    }
}

TEST_F(RecordingControlTest, StopWithNoHandleMakesNoCallAndOnePass) {
    TPassCounter counter;
    counter.StartCounting();
    Control().SwitchRecording(false);
    EXPECT_EQ(counter.StopCounting(), 1);
    EXPECT_TRUE(ScriptedWaveIn().Calls().empty());
    EXPECT_TRUE(Control().Stopping()); // no close notification will clear it
    EXPECT_FALSE(Control().Recording());
    EXPECT_EQ(Control().BoundedWait(), 1);
}

TEST_F(RecordingControlTest, OnlyTheThreeNotificationsCountAndTheirHandleIsNotRead) {
    Control().SwitchRecording(true);
    ASSERT_FALSE(Control().Recording());
    for (UINT msg : {0u, 15u, MM_WIM_OPEN - 1, MM_WIM_DATA + 1, 0x0400u})
        Control().HandleNotification({Window, msg, 1, HeaderAddress(0)});
    EXPECT_FALSE(Control().Recording());
    EXPECT_EQ(Control().CloseCount(), 0);
    EXPECT_TRUE(Host().Levels.empty());

    // A data notification naming no header of ours is not read.
    WAVEHDR stranger{};
    Control().HandleNotification(Message(MM_WIM_DATA, reinterpret_cast<LPARAM>(&stranger)));
    EXPECT_TRUE(Host().Levels.empty());
    EXPECT_EQ(CallCount(TWaveInCall::AddBuffer), 4u);

    // wParam names some other handle: the notification counts all the same.
    Control().HandleNotification({Window, MM_WIM_OPEN, 0xdead, 0});
    EXPECT_TRUE(Control().Recording());
}

TEST_F(RecordingControlTest, SecondStartAfterAStopRecordsAgain) {
    StartRecording();
    FeedBlocks(ToPcm(Pause(BlockSeconds * 6)));
    Control().SwitchRecording(false);
    ASSERT_FALSE(Control().Recording());
    const std::size_t levels = Host().Levels.size();
    EXPECT_EQ(levels, 6u); // what the stop's reset returned was not processed
    ScriptedWaveIn().Reset();
    ScriptedWaveIn().SetDevices({{"Line in"}});

    StartRecording();
    // Each header is filled in and prepared again on the new handle.
    ASSERT_EQ(CallCount(TWaveInCall::PrepareHeader), 4u);
    for (const TWaveInCallRecord &prepare : ScriptedWaveIn().Calls(TWaveInCall::PrepareHeader))
        EXPECT_EQ(prepare.Handle, Control().WaveInHandle());
    FeedBlocks(ToPcm(Pause(BlockSeconds * 6)));
    EXPECT_EQ(Host().Levels.size(), levels + 6);
    EXPECT_TRUE(Boxes.empty());
}

} // namespace
