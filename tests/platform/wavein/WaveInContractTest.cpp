// The wave-in contract, run against each driver through its harness: what a
// caller relies on when it lists devices, captures into four circulating
// headers, resets and closes, misuses the calls, or loses the device.
#include "platform/wavein/WaveIn.h"
#include "tests/platform/wavein/ContractHarness.h"
#include "tests/platform/wavein/Recorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <functional>
#include <numbers>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The byte fields follow from the others: 1 channel of 16 bits makes a 2-byte frame, and 48000
// frames a second make 96000 bytes. A change to one of them must carry through, since the format
// queries below expect a mismatch to be refused.
constexpr WAVEFORMATEX Mono48k16{WAVE_FORMAT_PCM, 1, 48000, 96000, 2, 16, 0};
// 2048 bytes hold 1024 mono 16-bit samples, about 21.3 ms at 48 kHz. The silence pace and the
// dropped-frame sums in the device-loss test use that 1024 as a literal.
constexpr DWORD BufferBytes = 2048;

// A key's two tones, as a phone sends them.
std::vector<std::int16_t> Tone(double low, double high, int samples) {
    // The sum peaks at no more than 16000, so it fits 16 bits without clipping. With the 0.5 phase
    // the first sample is already about 7670 instead of zero, so the tone has no silent start that
    // could match silence.
    std::vector<std::int16_t> tone(samples);
    for (int i = 0; i < samples; ++i) {
        const double t = i / 48000.0;
        tone[i] = static_cast<std::int16_t>(8000 * std::sin(2 * std::numbers::pi * low * t + 0.5) +
                                            8000 * std::sin(2 * std::numbers::pi * high * t + 0.5));
    }
    return tone;
}

// Each test queues some of the four headers on a handle whose messages all go to Window. Nothing
// reaches a test until it dispatches, mostly inside WaitFor, so the handlers run on the test's own
// thread and share its locals without locks. A handler that adds its header again keeps the audio
// circulating; a test without one gets each header back once. A test that closes its own handles
// also clears Opened, which TearDown would otherwise reset and close again.
class WaveInContract : public ::testing::Test {
  protected:
    void SetUp() override {
        HarnessSetUp();
        DispatchPostedMessages(); // leftovers of earlier tests go to released windows
        // Each header is zeroed before it gets its buffer, so it starts unprepared; the misuse
        // test relies on that for its first refused add.
        for (std::size_t i = 0; i < Headers.size(); ++i) {
            Headers[i] = WAVEHDR{};
            Headers[i].lpData = Buffers[i].data();
            Headers[i].dwBufferLength = BufferBytes;
        }
    }
    void TearDown() override {
        // The handlers hold references to locals of the test body, which has returned by now. They
        // must be gone before the dispatch below delivers the headers that the resets give back.
        Window.OnMessage = nullptr;
        // Reset comes before close because a handle with queued headers refuses to close. The
        // results are ignored, as a test that stopped early may leave a handle in any state.
        for (HWAVEIN handle : Opened) {
            waveInReset(handle);
            waveInClose(handle);
        }
        HarnessTearDown();
        DispatchPostedMessages();
    }

    HWAVEIN OpenDefault() {
        HWAVEIN handle = nullptr;
        // EXPECT and not ASSERT, because a fatal assertion can't be used in a function that
        // returns a value. After a failed open the test therefore runs on with whatever the call
        // left in the handle.
        EXPECT_EQ(waveInOpen(&handle, WAVE_MAPPER, &Mono48k16, Window.Handle, 0, CALLBACK_WINDOW),
                  MMSYSERR_NOERROR);
        Opened.push_back(handle);
        return handle;
    }
    // Headers go in by index, 0 first, and the tests check that they return in that order. A
    // failed ASSERT leaves only this helper, not the calling test.
    void Queue(HWAVEIN handle, std::size_t count = 4) {
        for (std::size_t i = 0; i < count; ++i) {
            ASSERT_EQ(waveInPrepareHeader(handle, &Headers[i], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
            ASSERT_EQ(waveInAddBuffer(handle, &Headers[i], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
        }
    }
    std::size_t IndexOf(LPARAM header) const {
        // Holds only for a header that lies inside Headers; the difference of the two pointers is
        // then its index, 0 to 3.
        return static_cast<std::size_t>(reinterpret_cast<WAVEHDR *>(header) - Headers.data());
    }
    // Dispatches until done() holds or the bound has passed.
    bool WaitFor(const std::function<bool()> &done, std::chrono::milliseconds bound = 5s) {
        // The condition is tested before the deadline on each pass, so whatever the last dispatch
        // brought still counts. If it holds on entry, nothing is dispatched at all.
        const auto deadline = std::chrono::steady_clock::now() + bound;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            HarnessPump();
            DispatchPostedMessages();
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }
    std::size_t Count(UINT msg) const {
        // Counts over all handles, since they share one window; a test with two handles waits for
        // two closes.
        return std::count_if(Window.Messages.begin(), Window.Messages.end(),
                             [msg](const TMessage &m) { return m.Msg == msg; });
    }

    TRecorder Window;
    std::array<WAVEHDR, 4> Headers{};
    // The driver writes into these through lpData, so they must outlive every open handle. As
    // members they last until after TearDown has closed the handles.
    std::array<std::array<char, BufferBytes>, 4> Buffers{};
    std::vector<HWAVEIN> Opened;
};

TEST_F(WaveInContract, ListsDevicesAndAnswersFormatQueries) {
    const UINT count = waveInGetNumDevs();
    ASSERT_GE(count, 1u);
    for (UINT device = 0; device < count; ++device) {
        WAVEINCAPSA caps;
        // Filled with a non-zero letter so that a terminator found afterwards must come from the
        // driver. An untouched or overlong name gives no terminator and fails.
        std::fill(std::begin(caps.szPname), std::end(caps.szPname), 'x');
        ASSERT_EQ(waveInGetDevCapsA(device, &caps, sizeof caps), MMSYSERR_NOERROR);
        const auto nul = std::find(std::begin(caps.szPname), std::end(caps.szPname), '\0');
        EXPECT_NE(nul, std::end(caps.szPname)) << "device " << device;
        EXPECT_NE(nul, std::begin(caps.szPname)) << "device " << device << " has no name";
    }
    WAVEINCAPSA caps{};
    EXPECT_EQ(waveInGetDevCapsA(WAVE_MAPPER, &caps, sizeof caps), MMSYSERR_NOERROR);
    // Valid devices are 0 to count - 1, so count is the first bad one.
    EXPECT_EQ(waveInGetDevCapsA(count, &caps, sizeof caps), MMSYSERR_BADDEVICEID);
    EXPECT_EQ(waveInGetDevCapsA(0, &caps, 32), MMSYSERR_INVALPARAM);
    EXPECT_EQ(waveInGetDevCapsA(0, nullptr, sizeof caps), MMSYSERR_INVALPARAM);

    struct TQuery {
        UINT Device;
        WAVEFORMATEX Format;
        MMRESULT Result;
    };
    // Each refused row is wrong in one respect where it can be. The 24-bit row is consistent (3
    // bytes, 144000 a second) and falls on its depth alone. So is the 30000-channel row: 60000
    // bytes a frame times 48000 is 2880000000, which fits an unsigned 32-bit field but not a
    // signed one.
    const TQuery queries[] = {
        {WAVE_MAPPER, Mono48k16, MMSYSERR_NOERROR},
        {0, Mono48k16, MMSYSERR_NOERROR},
        {count, Mono48k16, MMSYSERR_BADDEVICEID},
        {0, {3, 1, 48000, 192000, 4, 32, 0}, WAVERR_BADFORMAT},              // floating point
        {0, {WAVE_FORMAT_PCM, 1, 48000, 96000, 4, 16, 0}, WAVERR_BADFORMAT}, // bad alignment
        {0, {WAVE_FORMAT_PCM, 1, 48000, 48000, 2, 16, 0}, WAVERR_BADFORMAT}, // bad byte rate
        {0, {WAVE_FORMAT_PCM, 0, 48000, 0, 0, 16, 0}, WAVERR_BADFORMAT},     // no channel
        {0, {WAVE_FORMAT_PCM, 1, 48000, 144000, 3, 24, 0}, WAVERR_BADFORMAT},
        {0, {WAVE_FORMAT_PCM, 30000, 48000, 2880000000u, 60000, 16, 0}, WAVERR_BADFORMAT},
    };
    for (const TQuery &q : queries) {
        // A marker value: a query must leave the caller's handle alone, whether it accepts or
        // refuses the format.
        HWAVEIN untouched = reinterpret_cast<HWAVEIN>(0x5);
        EXPECT_EQ(waveInOpen(&untouched, q.Device, &q.Format, 0, 0, WAVE_FORMAT_QUERY), q.Result)
            << "device " << q.Device << " bits " << q.Format.wBitsPerSample;
        EXPECT_EQ(untouched, reinterpret_cast<HWAVEIN>(0x5));
    }
    // A query needs no place for a handle, while a real open without one is refused, as the misuse
    // test shows.
    EXPECT_EQ(waveInOpen(nullptr, 0, &Mono48k16, 0, 0, WAVE_FORMAT_QUERY), MMSYSERR_NOERROR);
    DispatchPostedMessages();
    EXPECT_TRUE(Window.Messages.empty()); // a query opens nothing
}

TEST_F(WaveInContract, PlayedSoundComesBackInHeadersInQueueOrder) {
    HWAVEIN handle = OpenDefault();
    std::vector<std::int16_t> captured;
    std::vector<std::size_t> order;
    Window.OnMessage = [&](const TMessage &m) {
        if (m.Msg != MM_WIM_DATA)
            return;
        WAVEHDR *header = reinterpret_cast<WAVEHDR *>(m.LParam);
        // The order of return is noted here and checked once the sound has been found.
        order.push_back(IndexOf(m.LParam));
        EXPECT_EQ(m.WParam, reinterpret_cast<WPARAM>(handle));
        EXPECT_EQ(header->dwFlags & (WHDR_DONE | WHDR_INQUEUE | WHDR_PREPARED),
                  WHDR_DONE | WHDR_PREPARED);
        EXPECT_EQ(header->dwBytesRecorded, BufferBytes);
        const auto *samples = reinterpret_cast<const std::int16_t *>(header->lpData);
        // The samples are copied before the header is added again, because from then on the driver
        // may overwrite the buffer. Two bytes make one sample.
        captured.insert(captured.end(), samples, samples + header->dwBytesRecorded / 2);
        EXPECT_EQ(waveInAddBuffer(handle, header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    };
    Queue(handle);
    // Read before the start, so that silence filled in while the stream is still starting would
    // show in the final comparison.
    const std::uint64_t lost = WaveInDroppedFrames();
    ASSERT_EQ(waveInStart(handle), MMSYSERR_NOERROR);
    // A source may join mid-stream on its first block; play once audio flows.
    ASSERT_TRUE(WaitFor([&] { return order.size() >= 2; }));
    const std::vector<std::int16_t> tone = Tone(770, 1336, 4800); // key 5, 100 ms

    // The sound server may clip the first samples of a new playback stream; the rest,
    // bit for bit and in order, is what the headers must carry. A player starved by a busy
    // machine leaves gaps in what it plays, so a spoilt tone is played again.
    bool whole = false;
    for (int attempt = 0; attempt < 3 && !whole; ++attempt) {
        // An index and not an iterator, because the handler keeps growing the vector and may move
        // its storage. The search then skips what was captured before this attempt.
        const std::size_t from = captured.size();
        HarnessPlay(tone);
        whole = WaitFor(
            [&] {
                // Leaves out the first 480 samples (10 ms) that may be clipped. The other 4320
                // must appear unbroken: one missing, added or altered sample makes the search
                // fail.
                return std::search(captured.begin() + static_cast<std::ptrdiff_t>(from),
                                   captured.end(), tone.begin() + 480,
                                   tone.end()) != captured.end();
            },
            3s);
    }
    ASSERT_TRUE(whole) << "the tone did not come back bit for bit in " << captured.size()
                       << " samples, peak " << *std::max_element(captured.begin(), captured.end());
    ASSERT_FALSE(Window.Messages.empty());
    EXPECT_EQ(Window.Messages.front().Msg, MM_WIM_OPEN);
    EXPECT_EQ(Window.Messages.front().WParam, reinterpret_cast<WPARAM>(handle));
    // The handler adds each header again at once, behind the three still queued, so the cycle is
    // 0, 1, 2, 3, 0 and so on; notification 5 must carry header 1.
    for (std::size_t i = 0; i < order.size(); ++i)
        ASSERT_EQ(order[i], i % 4) << "notification " << i;
    // A server slow to feed a new stream (two seconds for a fresh one) is waited for, not
    // taken for lost and filled in with silence.
    EXPECT_EQ(WaveInDroppedFrames(), lost);
}

TEST_F(WaveInContract, ResetReturnsEveryQueuedHeaderAndCloseComesLast) {
    HWAVEIN handle = OpenDefault();
    HWAVEIN second = OpenDefault(); // a second handle on the same device, never started
    // Only the first handle gets headers, and no handler adds them again, so each can come back
    // just once and every data message belongs to this handle.
    Queue(handle);
    ASSERT_EQ(waveInStart(handle), MMSYSERR_NOERROR);
    HarnessPlay(Tone(697, 1209, 3072)); // one and a half buffers
    ASSERT_TRUE(WaitFor([&] { return Count(MM_WIM_DATA) >= 1; }));

    // Reset has to hand back the queued headers first, or the close would be refused. No messages
    // are dispatched between these calls, so the order seen later is the order of posting.
    ASSERT_EQ(waveInReset(handle), MMSYSERR_NOERROR);
    ASSERT_EQ(waveInClose(handle), MMSYSERR_NOERROR);
    ASSERT_EQ(waveInReset(second), MMSYSERR_NOERROR);
    ASSERT_EQ(waveInClose(second), MMSYSERR_NOERROR);
    Opened.clear();
    ASSERT_TRUE(WaitFor([&] { return Count(MM_WIM_CLOSE) == 2; }));
    HarnessPump();
    std::this_thread::sleep_for(50ms); // nothing may follow a close
    // A late message would now land behind the close in Window.Messages and fail the check of the
    // last message.
    DispatchPostedMessages();

    std::vector<std::size_t> returned;
    std::vector<UINT> handleMessages;
    for (const TMessage &m : Window.Messages) {
        // Both handles post to the same window; WParam tells whose message it is.
        if (m.WParam == reinterpret_cast<WPARAM>(handle))
            handleMessages.push_back(m.Msg);
        if (m.Msg == MM_WIM_DATA)
            returned.push_back(IndexOf(m.LParam));
    }
    // All four indices once each and in queue order, including headers that got no sound before
    // the reset.
    EXPECT_EQ(returned, (std::vector<std::size_t>{0, 1, 2, 3}));
    ASSERT_GE(handleMessages.size(), 2u);
    EXPECT_EQ(handleMessages.front(), MM_WIM_OPEN);
    EXPECT_EQ(handleMessages.back(), MM_WIM_CLOSE);
    EXPECT_EQ(Count(MM_WIM_OPEN), 2u);
    for (const WAVEHDR &header : Headers)
        EXPECT_EQ(header.dwFlags, WHDR_DONE | WHDR_PREPARED);
    // Audio keeps its place: the first header is full, later ones hold what came so far.
    EXPECT_EQ(Headers[0].dwBytesRecorded, BufferBytes);
    // At most one header may be partly filled, and those after it must be empty. Lengths of 2048,
    // 700, 0, 0 pass; 2048, 700, 10, 0 do not, as that would leave a hole in the audio. An odd
    // length would split a sample.
    for (std::size_t i = 1; i < Headers.size(); ++i) {
        EXPECT_LE(Headers[i].dwBytesRecorded, BufferBytes);
        EXPECT_EQ(Headers[i].dwBytesRecorded % 2, 0u);
        if (i + 1 < Headers.size() && Headers[i].dwBytesRecorded < BufferBytes) {
            EXPECT_EQ(Headers[i + 1].dwBytesRecorded, 0u) << "header " << i + 1;
        }
    }
}

TEST_F(WaveInContract, MisuseGetsResultCodesAndLosesNothing) {
    HWAVEIN handle = OpenDefault();
    WAVEHDR &header = Headers[0];
    // A value that no open has returned. It stands for an unknown handle here and serves as the
    // marker for failed opens further down.
    const auto never = reinterpret_cast<HWAVEIN>(0x7777);

    EXPECT_EQ(waveInAddBuffer(handle, &header, sizeof(WAVEHDR)), WAVERR_UNPREPARED);
    EXPECT_EQ(waveInPrepareHeader(handle, &header, 32), MMSYSERR_INVALPARAM);
    EXPECT_EQ(waveInPrepareHeader(handle, nullptr, sizeof(WAVEHDR)), MMSYSERR_INVALPARAM);
    // Has neither a buffer nor a length, so there is nothing to prepare.
    WAVEHDR empty{};
    EXPECT_EQ(waveInPrepareHeader(handle, &empty, sizeof(WAVEHDR)), MMSYSERR_INVALPARAM);
    ASSERT_EQ(waveInPrepareHeader(handle, &header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    EXPECT_EQ(waveInAddBuffer(handle, &header, 32), MMSYSERR_INVALPARAM);
    ASSERT_EQ(waveInAddBuffer(handle, &header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    // A second add must be refused, or the same header would stand in the queue twice and come
    // back twice.
    EXPECT_EQ(waveInAddBuffer(handle, &header, sizeof(WAVEHDR)), WAVERR_STILLPLAYING);
    EXPECT_EQ(waveInPrepareHeader(handle, &header, sizeof(WAVEHDR)), WAVERR_STILLPLAYING);
    header.dwFlags = WHDR_PREPARED; // a caller scribbling on a queued header
    // The queued flag has just been wiped from the header, yet the answer must stay the same, so
    // the driver can't rely on dwFlags alone to know what it holds.
    EXPECT_EQ(waveInAddBuffer(handle, &header, sizeof(WAVEHDR)), WAVERR_STILLPLAYING);
    // The refused close must leave the handle open with its header still queued; the reset and
    // close below depend on it.
    EXPECT_EQ(waveInClose(handle), WAVERR_STILLPLAYING);

    for (HWAVEIN bad : {never, static_cast<HWAVEIN>(nullptr)}) {
        EXPECT_EQ(waveInPrepareHeader(bad, &Headers[1], sizeof(WAVEHDR)), MMSYSERR_INVALHANDLE);
        EXPECT_EQ(waveInAddBuffer(bad, &Headers[1], sizeof(WAVEHDR)), MMSYSERR_INVALHANDLE);
        EXPECT_EQ(waveInStart(bad), MMSYSERR_INVALHANDLE);
        EXPECT_EQ(waveInReset(bad), MMSYSERR_INVALHANDLE);
        EXPECT_EQ(waveInClose(bad), MMSYSERR_INVALHANDLE);
    }

    ASSERT_EQ(waveInReset(handle), MMSYSERR_NOERROR);
    ASSERT_EQ(waveInClose(handle), MMSYSERR_NOERROR);
    Opened.clear();
    // The value of a closed handle must be as invalid as one that never existed.
    EXPECT_EQ(waveInClose(handle), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveInReset(handle), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveInStart(handle), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveInAddBuffer(handle, &header, sizeof(WAVEHDR)), MMSYSERR_INVALHANDLE);
    ASSERT_TRUE(WaitFor([&] { return Count(MM_WIM_CLOSE) == 1; }));
    // One data message for the one header that was accepted: the refused calls have neither queued
    // it again nor lost it.
    EXPECT_EQ(Window.Take(), (std::vector<UINT>{MM_WIM_OPEN, MM_WIM_DATA, MM_WIM_CLOSE}));

    struct TOpen {
        // A pointer, so that one row can pass none at all.
        HWAVEIN *Handle;
        UINT Device;
        const WAVEFORMATEX *Format;
        DWORD_PTR Callback;
        DWORD Flags;
        MMRESULT Result;
    };
    HWAVEIN failed = never;
    const TOpen opens[] = {
        {&failed, waveInGetNumDevs(), &Mono48k16, Window.Handle, CALLBACK_WINDOW,
         MMSYSERR_BADDEVICEID},
        {&failed, 0, nullptr, Window.Handle, CALLBACK_WINDOW, MMSYSERR_INVALPARAM},
        {nullptr, 0, &Mono48k16, Window.Handle, CALLBACK_WINDOW, MMSYSERR_INVALPARAM},
        {&failed, 0, &Mono48k16, Window.Handle, CALLBACK_WINDOW | 0x20000, MMSYSERR_INVALFLAG},
        {&failed, 0, &Mono48k16, 0, CALLBACK_WINDOW, MMSYSERR_INVALPARAM},
        {&failed, 0, &Mono48k16, 0x7FFFFFF0, CALLBACK_WINDOW, MMSYSERR_INVALPARAM}, // no window
    };
    for (const TOpen &o : opens) {
        // Set afresh for each row, so that a null found afterwards was written by this very open.
        failed = never;
        EXPECT_EQ(waveInOpen(o.Handle, o.Device, o.Format, o.Callback, 0, o.Flags), o.Result)
            << "flags " << o.Flags << " device " << o.Device;
        if (o.Handle != nullptr) {
            EXPECT_EQ(failed, nullptr); // a failed open leaves no handle that looks open
        }
    }
    EXPECT_TRUE(Window.Take().empty()); // failed opens post nothing
}

TEST_F(WaveInContract, SoundArrivingWhileNoHeaderIsQueuedWaitsAndIsNotLost) {
    HWAVEIN handle = OpenDefault();
    std::vector<std::int16_t> captured;
    // Switches the handler between adding each header again and parking it in held, which opens
    // the gap.
    bool requeue = true;
    std::vector<WAVEHDR *> held;
    Window.OnMessage = [&](const TMessage &m) {
        if (m.Msg != MM_WIM_DATA)
            return;
        WAVEHDR *header = reinterpret_cast<WAVEHDR *>(m.LParam);
        const auto *samples = reinterpret_cast<const std::int16_t *>(header->lpData);
        captured.insert(captured.end(), samples, samples + header->dwBytesRecorded / 2);
        if (requeue)
            waveInAddBuffer(handle, header, sizeof(WAVEHDR));
        else
            held.push_back(header);
    };
    Queue(handle);
    ASSERT_EQ(waveInStart(handle), MMSYSERR_NOERROR);
    // 2048 samples are two full headers, so audio is flowing before the gap begins.
    ASSERT_TRUE(WaitFor([&] { return captured.size() >= 2048; }));
    const std::vector<std::int16_t> tone = Tone(941, 1633, 24000); // key D, 500 ms

    // Every header comes back and none is queued again for 150 ms, as when the sound
    // server hands over a burst after a gap: the tone must come through whole all the same.
    // A spoilt tone is played again (see above), each time with the gap.
    bool whole = false;
    for (int attempt = 0; attempt < 3 && !whole; ++attempt) {
        const std::uint64_t before = WaveInDroppedFrames();
        const std::size_t from = captured.size();
        // The four headers of an earlier attempt are circulating again, so the list must be
        // emptied or the wait for four would end too early.
        held.clear();
        requeue = false;
        HarnessPlay(tone);
        // Four headers last about 85 ms at normal pace, so for roughly the last 65 ms the driver
        // has none to fill and must keep the sound itself.
        const auto gapEnd = std::chrono::steady_clock::now() + 150ms;
        ASSERT_TRUE(WaitFor([&] { return held.size() == 4; }));
        // Pumps the harness without dispatching, so sound may go on arriving while no handler
        // runs.
        while (std::chrono::steady_clock::now() < gapEnd) {
            HarnessPump();
            std::this_thread::sleep_for(10ms);
        }
        requeue = true;
        // Added in the order in which they came back. The flag is already set, so once dispatching
        // resumes they circulate by themselves.
        for (WAVEHDR *header : held)
            ASSERT_EQ(waveInAddBuffer(handle, header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
        whole = WaitFor(
            [&] {
                return std::search(captured.begin() + static_cast<std::ptrdiff_t>(from),
                                   captured.end(), tone.begin() + 480,
                                   tone.end()) != captured.end();
            },
            3s);
        // The count is compared only for an attempt that came through whole; it is read anew for
        // each one, so a spoilt attempt doesn't weigh on the next.
        if (whole) {
            EXPECT_EQ(WaveInDroppedFrames(), before);
        }
    }
    EXPECT_TRUE(whole) << "the tone did not come back whole";
}

TEST_F(WaveInContract, DeviceLossKeepsTimeWithSilenceAndTheSameHandleHearsItsReturn) {
    HWAVEIN handle = OpenDefault();
    HWAVEIN second = OpenDefault();
    std::array<int, 4> outstanding{}; // per header: adds minus returns
    bool requeue = true;
    std::vector<std::int16_t> captured;
    Window.OnMessage = [&](const TMessage &m) {
        if (m.Msg != MM_WIM_DATA)
            return;
        WAVEHDR *header = reinterpret_cast<WAVEHDR *>(m.LParam);
        // Counted down before the new add, so a refused add leaves 0 and a header returned twice
        // goes below it.
        --outstanding[IndexOf(m.LParam)];
        const auto *samples = reinterpret_cast<const std::int16_t *>(header->lpData);
        captured.insert(captured.end(), samples, samples + header->dwBytesRecorded / 2);
        if (requeue && waveInAddBuffer(handle, header, sizeof(WAVEHDR)) == 0)
            ++outstanding[IndexOf(m.LParam)];
    };
    Queue(handle);
    // Queue has added each header once. Nothing has been dispatched yet, so the handler can't have
    // counted before this.
    outstanding.fill(1);
    ASSERT_EQ(waveInStart(handle), MMSYSERR_NOERROR);
    HarnessPlay(Tone(852, 1477, 48000));
    ASSERT_TRUE(WaitFor([&] { return Count(MM_WIM_DATA) >= 2; }));

    // Gone: full headers of silence keep coming, about as fast as sound would, and count as
    // lost. The silence owed for the moments before the loss was seen comes first, at once.
    const std::uint64_t lostAtLoss = WaveInDroppedFrames();
    HarnessLoseDevice();
    ASSERT_TRUE(WaitFor([&] { return WaveInDroppedFrames() > lostAtLoss; }, 10s))
        << "no silence after the device went";
    const auto caughtUp = std::chrono::steady_clock::now() + 1200ms;
    // Lets time pass while still dispatching. A plain sleep would stop the handler from adding
    // headers, and the silence would have nowhere to go.
    WaitFor([&] { return std::chrono::steady_clock::now() > caughtUp; });
    const std::uint64_t lostBefore = WaveInDroppedFrames();
    const std::size_t blocksBefore = Count(MM_WIM_DATA);
    const auto measured = std::chrono::steady_clock::now();
    WaitFor([&] { return std::chrono::steady_clock::now() > measured + 1s; });
    // The time really taken, which on a busy machine may be more than the second asked for.
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - measured).count();
    const double blocks = static_cast<double>(Count(MM_WIM_DATA) - blocksBefore);
    // Normal pace is 48000 / 1024, about 46.9 headers a second. Over one second anything above
    // 23.4 and below 97.75 passes; the extra 4 allows for headers that were already waiting.
    EXPECT_GT(blocks, 0.5 * seconds * 48000 / 1024) << "silence comes too slowly";
    EXPECT_LT(blocks, 2.0 * seconds * 48000 / 1024 + 4) << "silence comes too fast";
    // Up to four headers may have been filled before the first reading and dispatched after it, so
    // they are left out. With 47 blocks at least 43 * 1024 = 44032 frames must have been counted
    // as lost.
    EXPECT_GE(WaveInDroppedFrames() - lostBefore, static_cast<std::uint64_t>(blocks - 4) * 1024);
    EXPECT_TRUE(std::all_of(captured.end() - 4096, captured.end(), [](auto s) { return s == 0; }));

    // Back: the same handle, started once, hears the device again. A sink loaded afresh
    // takes the server itself about two seconds to deliver; the rest is the driver's.
    HarnessReturnDevice();
    const std::vector<std::int16_t> tone = Tone(697, 1477, 9600); // key 3
    const auto back = std::chrono::steady_clock::now();
    bool heard = false;
    while (!heard && std::chrono::steady_clock::now() < back + 5s) {
        // Each round starts the 200 ms tone anew and listens for 250 ms, since a tone played
        // before the device delivers again is simply missed.
        HarnessPlay(tone);
        const auto until = std::chrono::steady_clock::now() + 250ms;
        WaitFor([&] { return std::chrono::steady_clock::now() > until; });
        // Only the stretch from 50 to 100 ms has to match, so a tone cut at either end still
        // counts. Searching from the very start does no harm: the sound played before the loss had
        // a different low tone.
        heard = std::search(captured.begin(), captured.end(), tone.begin() + 2400,
                            tone.begin() + 4800) != captured.end();
    }
    EXPECT_TRUE(heard) << "the returned device was not heard through the same handle";

    // From here a returned header stays returned, which lets every count settle at 0.
    requeue = false;
    Opened.clear();
    EXPECT_EQ(waveInReset(handle), MMSYSERR_NOERROR);
    EXPECT_EQ(waveInClose(handle), MMSYSERR_NOERROR);
    EXPECT_EQ(waveInReset(second), MMSYSERR_NOERROR);
    EXPECT_EQ(waveInClose(second), MMSYSERR_NOERROR);
    ASSERT_TRUE(WaitFor([&] { return Count(MM_WIM_CLOSE) == 2; }));
    // Above 0 a header was kept for good, below 0 it came back twice.
    EXPECT_EQ(outstanding, (std::array<int, 4>{})) << "every header comes back exactly once";
    for (const WAVEHDR &header : Headers)
        EXPECT_EQ(header.dwFlags & (WHDR_DONE | WHDR_INQUEUE), WHDR_DONE);
    EXPECT_EQ(Window.Messages.back().Msg, MM_WIM_CLOSE);
}

} // namespace
