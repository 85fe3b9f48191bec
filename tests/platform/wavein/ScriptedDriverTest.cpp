// What tests of the recording control rely on in the scripted driver: the
// devices they list, audio arriving only when fed and to the byte, failures
// on the chosen call, held-back close notifications and the call record.
#include "platform/wavein/ScriptedDriver.h"
#include "tests/platform/wavein/Recorder.h"

#include <gtest/gtest.h>

#include <array>
#include <numeric>
#include <string>
#include <vector>

namespace {

// Tests script the driver through ScriptedWaveIn(), make ordinary waveIn calls against it, and
// read the outcome from the window's messages, the headers and the driver's call record. Sound
// goes from Feed into the headers queued on a started handle of that device; a full header comes
// back as MM_WIM_DATA, and what finds no header waits. A header must be prepared before it is
// added, while start may come before or after queueing. The driver's state outlives a single test,
// so the fixture resets it before each one and closes leftover handles afterwards.
constexpr WAVEFORMATEX Mono48k16{WAVE_FORMAT_PCM, 1, 48000, 96000, 2, 16, 0};
// One header holds 1024 samples of 16 bits, about 21 ms at 48000 Hz; the sample counts in the
// tests are built on this.
constexpr DWORD BufferBytes = 2048;

// Owns the window, four headers and their buffers. The driver writes through the pointers in
// queued headers, so these must stay in place until the handle has been reset.
class ScriptedWaveInTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ScriptedWaveIn().Reset();
        ScriptedWaveIn().SetDevices({{"Line in"}, {"Card without 48 kHz", false}});
        // Empties the message queue, so that a test's first Take sees nothing from before it.
        DispatchPostedMessages();
        for (std::size_t i = 0; i < Headers.size(); ++i) {
            Headers[i] = WAVEHDR{};
            Headers[i].lpData = Buffers[i].data();
            Headers[i].dwBufferLength = BufferBytes;
        }
    }
    void TearDown() override {
        // Reset comes before close because a wave-in handle with headers still queued refuses to
        // close.
        for (HWAVEIN handle : Opened) {
            waveInReset(handle);
            waveInClose(handle);
        }
        // Held notifications are let go and dispatched while Window still exists to receive them.
        ScriptedWaveIn().ReleaseCloseNotifications();
        DispatchPostedMessages();
    }
    // Notes the handle for TearDown. A test that closes its handles itself must clear Opened, or
    // they would be reset and closed a second time.
    HWAVEIN Open(UINT device = 0) {
        HWAVEIN handle = nullptr;
        EXPECT_EQ(waveInOpen(&handle, device, &Mono48k16, Window.Handle, 0, CALLBACK_WINDOW), 0u);
        Opened.push_back(handle);
        return handle;
    }
    void Queue(HWAVEIN handle) {
        for (WAVEHDR &header : Headers) {
            waveInPrepareHeader(handle, &header, sizeof(WAVEHDR));
            waveInAddBuffer(handle, &header, sizeof(WAVEHDR));
        }
    }
    static void Feed(UINT device, const std::vector<std::int16_t> &samples) {
        ScriptedWaveIn().Feed(device, std::as_bytes(std::span(samples)));
    }
    // Consecutive values make a lost, repeated or swapped sample show up in a comparison. The last
    // value, first + count - 1, must fit 16 bits: 48000 samples from -24000 end at 23999.
    static std::vector<std::int16_t> Ramp(std::size_t count, std::int16_t first = 1) {
        std::vector<std::int16_t> ramp(count);
        std::iota(ramp.begin(), ramp.end(), first);
        return ramp;
    }
    // Copies what was recorded, not the whole buffer: dwBytesRecorded of 1024 gives 512 samples.
    static std::vector<std::int16_t> Samples(const WAVEHDR &header) {
        const auto *data = reinterpret_cast<const std::int16_t *>(header.lpData);
        return {data, data + header.dwBytesRecorded / 2};
    }

    TRecorder Window;
    std::array<WAVEHDR, 4> Headers{};
    std::array<std::array<char, BufferBytes>, 4> Buffers{};
    std::vector<HWAVEIN> Opened;
};

TEST_F(ScriptedWaveInTest, DevicesAreTheOnesTheTestSets) {
    // The second field, when false, makes a device refuse the format while it is still listed and
    // named.
    ScriptedWaveIn().SetDevices({{"A name far longer than the thirty-one characters that fit"},
                                 {"Refuses every format", false}});
    ASSERT_EQ(waveInGetNumDevs(), 2u);
    WAVEINCAPSA caps{};
    ASSERT_EQ(waveInGetDevCapsA(0, &caps, sizeof caps), 0u);
    // Cut at 31 characters even within a word, unlike the whole-word fitting of FitDeviceNames.
    EXPECT_EQ(std::string(caps.szPname), "A name far longer than the thir");
    ASSERT_EQ(waveInGetDevCapsA(WAVE_MAPPER, &caps, sizeof caps), 0u);
    EXPECT_EQ(std::string(caps.szPname), "A name far longer than the thir");
    ASSERT_EQ(waveInGetDevCapsA(1, &caps, sizeof caps), 0u);
    EXPECT_EQ(std::string(caps.szPname), "Refuses every format");

    // A non-null start value, so that the null found after the refused open must have been written
    // by the call.
    HWAVEIN handle = reinterpret_cast<HWAVEIN>(0x5);
    EXPECT_EQ(waveInOpen(nullptr, 1, &Mono48k16, 0, 0, WAVE_FORMAT_QUERY), WAVERR_BADFORMAT);
    EXPECT_EQ(waveInOpen(&handle, 1, &Mono48k16, Window.Handle, 0, CALLBACK_WINDOW),
              WAVERR_BADFORMAT);
    EXPECT_EQ(handle, nullptr);

    ScriptedWaveIn().SetDevices({});
    EXPECT_EQ(waveInGetNumDevs(), 0u);
    EXPECT_EQ(waveInOpen(nullptr, WAVE_MAPPER, &Mono48k16, 0, 0, WAVE_FORMAT_QUERY),
              MMSYSERR_BADDEVICEID);
    // Neither format queries nor refused opens post a message.
    EXPECT_TRUE(Window.Take().empty());
}

TEST_F(ScriptedWaveInTest, AudioArrivesOnlyWhenFedAndToTheByte) {
    HWAVEIN handle = Open();
    Open(); // a second handle on the same device, never started: it hears nothing
    Queue(handle);
    ASSERT_EQ(waveInStart(handle), 0u);
    EXPECT_EQ(Window.Take(), (std::vector<UINT>{MM_WIM_OPEN, MM_WIM_OPEN}));
    EXPECT_TRUE(Window.Take().empty()); // nothing moves between steps

    Feed(1, Ramp(4096)); // another device
    EXPECT_TRUE(Window.Take().empty());

    // 1536 samples fill the first header with 1024 and leave 512, or 1024 bytes, in the second,
    // which stays queued.
    const std::vector<std::int16_t> fed = Ramp(1536);
    Feed(0, fed);
    ASSERT_EQ(Window.Take(), (std::vector<UINT>{MM_WIM_DATA}));
    EXPECT_EQ(Samples(Headers[0]), std::vector<std::int16_t>(fed.begin(), fed.begin() + 1024));
    EXPECT_EQ(Headers[1].dwBytesRecorded, 1024u);
    EXPECT_EQ(Headers[1].dwFlags, WHDR_PREPARED | WHDR_INQUEUE);

    // Three headers still queued hold 2560 more samples; the rest waits for the next header.
    const std::uint64_t dropped = WaveInDroppedFrames();
    // The room is 512 + 1024 + 1024 = 2560 samples, so 440 of the 3000 are left waiting, and
    // waiting does not count as dropped.
    Feed(0, Ramp(3000, 2000));
    EXPECT_EQ(Window.Take(), (std::vector<UINT>{MM_WIM_DATA, MM_WIM_DATA, MM_WIM_DATA}));
    EXPECT_EQ(WaveInDroppedFrames(), dropped);
    std::vector<std::int16_t> second = Samples(Headers[1]);
    EXPECT_EQ(std::vector<std::int16_t>(second.begin(), second.begin() + 512),
              std::vector<std::int16_t>(fed.begin() + 1024, fed.end()));
    // The second feed continues right behind the 512 samples already in this header.
    EXPECT_EQ(second[512], 2000);

    // A re-queued header takes what waited at once, then fresh audio; a reset hands back
    // what it holds.
    ASSERT_EQ(waveInAddBuffer(handle, &Headers[0], sizeof(WAVEHDR)), 0u);
    // The headers go back without a new prepare, since being returned does not unprepare them.
    ASSERT_EQ(waveInAddBuffer(handle, &Headers[1], sizeof(WAVEHDR)), 0u);
    Feed(0, Ramp(100, 7));
    // Headers[0] now holds 440 + 100 = 540 samples, short of 1024, so nothing is returned yet.
    EXPECT_TRUE(Window.Take().empty());
    ASSERT_EQ(waveInReset(handle), 0u);
    EXPECT_EQ(Window.Take(), (std::vector<UINT>{MM_WIM_DATA, MM_WIM_DATA}));
    // The waiting samples start after the 2560 already delivered, at value 4560, and end at 4999.
    std::vector<std::int16_t> expected = Ramp(440, 2000 + 2560);
    const std::vector<std::int16_t> fresh = Ramp(100, 7);
    expected.insert(expected.end(), fresh.begin(), fresh.end());
    EXPECT_EQ(Samples(Headers[0]), expected);
    // Reset returns a queued header even when nothing was recorded into it.
    EXPECT_EQ(Headers[1].dwBytesRecorded, 0u);

    // After a reset the handle hears nothing until it is started again.
    ASSERT_EQ(waveInAddBuffer(handle, &Headers[2], sizeof(WAVEHDR)), 0u);
    // Exactly one header's worth, so a handle that was still listening would have returned
    // Headers[2] here.
    Feed(0, Ramp(1024));
    EXPECT_TRUE(Window.Take().empty());
    ASSERT_EQ(waveInStart(handle), 0u);
    Feed(0, Ramp(1024));
    EXPECT_EQ(Window.Take(), (std::vector<UINT>{MM_WIM_DATA}));
}

TEST_F(ScriptedWaveInTest, AudioWaitsASecondAndMoreAndOnlyAFullRingDrops) {
    HWAVEIN handle = Open();
    ASSERT_EQ(waveInStart(handle), 0u);
    Window.Take();
    // The count runs on, so the test compares differences and not absolute values.
    const std::uint64_t dropped = WaveInDroppedFrames();
    Feed(0, Ramp(48000, -24000)); // a second with no header queued
    EXPECT_EQ(WaveInDroppedFrames(), dropped);
    const std::vector<std::int16_t> flood(960000, 1); // twenty seconds more
    Feed(0, flood);
    const std::uint64_t lost = WaveInDroppedFrames() - dropped;
    EXPECT_GT(lost, 0u);
    // Fewer than 912000 lost means that over 48000 samples of the flood were kept, besides the
    // second fed before it.
    EXPECT_LT(lost, flood.size() - 48000) << "the ring holds more than a second";

    // What waited comes oldest first: the second fed before the flood.
    Queue(handle);
    // Queueing alone fills all four headers from what waited; no further feed is needed.
    EXPECT_EQ(Window.Take(), (std::vector<UINT>(4, MM_WIM_DATA)));
    EXPECT_EQ(Samples(Headers[0]), Ramp(1024, -24000));
    EXPECT_EQ(Samples(Headers[3]), Ramp(1024, -24000 + 3 * 1024));
}

TEST_F(ScriptedWaveInTest, ChosenCallFailsWithoutEffect) {
    // The number counts calls of that one kind: the second AddBuffer is the one for Headers[1],
    // however many opens came before.
    ScriptedWaveIn().FailCall(TWaveInCall::Open, 2, MMSYSERR_ALLOCATED);
    ScriptedWaveIn().FailCall(TWaveInCall::AddBuffer, 2, MMSYSERR_NOMEM);
    ScriptedWaveIn().FailCall(TWaveInCall::Start, 1, MMSYSERR_ERROR);
    ScriptedWaveIn().FailCall(TWaveInCall::Close, 1, MMSYSERR_INVALHANDLE);
    HWAVEIN handle = Open();
    HWAVEIN second = reinterpret_cast<HWAVEIN>(0x5);
    EXPECT_EQ(waveInOpen(&second, 0, &Mono48k16, Window.Handle, 0, CALLBACK_WINDOW),
              MMSYSERR_ALLOCATED);
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(Window.Take(), (std::vector<UINT>{MM_WIM_OPEN}));

    for (WAVEHDR &header : Headers)
        ASSERT_EQ(waveInPrepareHeader(handle, &header, sizeof(WAVEHDR)), 0u);
    std::vector<MMRESULT> adds;
    for (WAVEHDR &header : Headers)
        adds.push_back(waveInAddBuffer(handle, &header, sizeof(WAVEHDR)));
    // The failure strikes once, and the adds after it succeed again.
    EXPECT_EQ(adds, (std::vector<MMRESULT>{0, MMSYSERR_NOMEM, 0, 0}));
    // Without WHDR_INQUEUE the refused header is not in the queue, so the sound below passes it
    // over.
    EXPECT_EQ(Headers[1].dwFlags, WHDR_PREPARED);

    EXPECT_EQ(waveInStart(handle), MMSYSERR_ERROR);
    Feed(0, Ramp(1024));
    EXPECT_TRUE(Window.Take().empty()); // not started
    ASSERT_EQ(waveInStart(handle), 0u);
    // Just enough for the three headers that were accepted: 0, 2 and 3.
    Feed(0, Ramp(3 * 1024));
    std::vector<LPARAM> returned;
    // Take would hand over message numbers alone, and the header's address is in LParam. The
    // messages therefore have to be cleared by hand below.
    DispatchPostedMessages();
    for (const TMessage &m : Window.Messages)
        returned.push_back(m.LParam);
    EXPECT_EQ(returned, (std::vector<LPARAM>{reinterpret_cast<LPARAM>(&Headers[0]),
                                             reinterpret_cast<LPARAM>(&Headers[2]),
                                             reinterpret_cast<LPARAM>(&Headers[3])}));
    Window.Messages.clear();

    EXPECT_EQ(waveInClose(handle), MMSYSERR_INVALHANDLE);
    EXPECT_TRUE(Window.Take().empty());
    EXPECT_EQ(waveInClose(handle), 0u); // the first refusal left it open
    Opened.clear();
    EXPECT_EQ(Window.Take(), (std::vector<UINT>{MM_WIM_CLOSE}));
}

TEST_F(ScriptedWaveInTest, HeldCloseNotificationsComeOnRelease) {
    HWAVEIN first = Open();
    HWAVEIN second = Open();
    Opened.clear();
    Window.Take();
    // The switch counts at the moment of the close: the first handle's notification is held, the
    // second's is posted at once, and switching off does not release the first.
    ScriptedWaveIn().WithholdCloseNotifications(true);
    ASSERT_EQ(waveInClose(first), 0u);
    ScriptedWaveIn().WithholdCloseNotifications(false);
    ASSERT_EQ(waveInClose(second), 0u);
    EXPECT_EQ(Window.Take(), (std::vector<UINT>{MM_WIM_CLOSE}));
    // Returns how many notifications it let go, and each is let go once, so the release at the end
    // finds none.
    EXPECT_EQ(ScriptedWaveIn().ReleaseCloseNotifications(), 1);
    DispatchPostedMessages();
    ASSERT_EQ(Window.Messages.size(), 1u);
    EXPECT_EQ(Window.Messages[0].Msg, MM_WIM_CLOSE);
    EXPECT_EQ(Window.Messages[0].WParam, reinterpret_cast<WPARAM>(first));
    EXPECT_EQ(ScriptedWaveIn().ReleaseCloseNotifications(), 0);
}

TEST_F(ScriptedWaveInTest, RecordsEveryCallWithItsArgumentsAndResult) {
    // Converted to the unsigned device number, -1 becomes WAVE_MAPPER, which is what the record
    // shows.
    const int deviceIndex = -1; // how a caller with no selected device passes the default
    HWAVEIN handle = nullptr;
    ASSERT_EQ(waveInOpen(&handle, deviceIndex, &Mono48k16, Window.Handle, 0, CALLBACK_WINDOW), 0u);
    Opened.push_back(handle);
    // The size is refused, so the header stays unprepared and the add that follows fails with
    // WAVERR_UNPREPARED. Both failed calls are recorded too, which makes four.
    waveInPrepareHeader(handle, &Headers[0], 32);
    waveInAddBuffer(handle, &Headers[0], sizeof(WAVEHDR));
    waveInStart(handle);

    const std::vector<TWaveInCallRecord> &calls = ScriptedWaveIn().Calls();
    ASSERT_EQ(calls.size(), 4u);
    const TWaveInCallRecord &open = calls[0];
    EXPECT_EQ(open.Call, TWaveInCall::Open);
    // HandleOut is the address the caller passed, and Handle is the value the driver stored there.
    EXPECT_EQ(open.HandleOut, &handle);
    EXPECT_EQ(open.Handle, handle);
    EXPECT_EQ(open.Device, WAVE_MAPPER);
    EXPECT_EQ(open.Format.nSamplesPerSec, 48000u);
    EXPECT_EQ(open.Format.nBlockAlign, 2u);
    EXPECT_EQ(open.Callback, Window.Handle);
    EXPECT_EQ(open.Flags, CALLBACK_WINDOW);
    EXPECT_EQ(open.Result, 0u);
    EXPECT_EQ(calls[1].Call, TWaveInCall::PrepareHeader);
    EXPECT_EQ(calls[1].Handle, handle);
    EXPECT_EQ(calls[1].Record, &Headers[0]);
    EXPECT_EQ(calls[1].Size, 32u);
    EXPECT_EQ(calls[1].Result, MMSYSERR_INVALPARAM);
    EXPECT_EQ(calls[2].Call, TWaveInCall::AddBuffer);
    EXPECT_EQ(calls[2].Result, WAVERR_UNPREPARED);
    EXPECT_EQ(calls[3].Call, TWaveInCall::Start);
    EXPECT_EQ(ScriptedWaveIn().Calls(TWaveInCall::Start).size(), 1u);
}

} // namespace
