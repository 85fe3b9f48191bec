// The wave-in calls on top of any driver: handles, argument checks, header
// queues and notifications. Captured audio goes from the driver's capture
// thread into a lock-free ring of a few seconds per handle; a pump thread of
// our own moves it into the queued headers and keeps time while a device is gone.
#include "platform/wavein/WaveInDriver.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

constexpr auto PumpPeriod = 10ms;          // how often waiting audio is moved into headers
constexpr auto IdlePumpPeriod = 200ms;     // the same, while every live stream flushes itself
constexpr auto RingSpan = 4s;              // audio a ring holds while no header is queued
constexpr auto LongestCatchUp = 1s;        // silence owed for a stall before the loss was seen
constexpr auto QuietBeforeSilence = 200ms; // a lost stream's last audio may still trickle in
constexpr auto StallAudioWithin = 2s;      // audio a stall held back comes this soon after it
constexpr auto AheadSlack = 20ms;          // audio may run this far ahead of the clock
std::atomic<std::uint64_t> Dropped{0};     // frames the caller never got as captured sound

// One handle's capture: a single-producer single-consumer ring. The capture thread
// writes; the consumer is whoever holds the table's lock.
struct TCapture final : TCaptureSink {
    TCapture(HWAVEIN id, const WAVEFORMATEX &format)
        : Id(id), FrameBytes(format.nBlockAlign),
          Size(std::bit_ceil(static_cast<std::size_t>(format.nAvgBytesPerSec) *
                             std::chrono::seconds(RingSpan).count())),
          Data(new std::byte[Size]) {}

    void Deliver(const std::byte *data, std::size_t bytes) override {
        if (!Accepting.load(std::memory_order_acquire))
            return;
        const std::size_t write = Written.load(std::memory_order_relaxed);
        const std::size_t room = Size - (write - Read.load(std::memory_order_acquire));
        const std::size_t take = std::min(bytes, room - room % FrameBytes);
        const std::size_t at = write & (Size - 1);
        const std::size_t first = std::min(take, Size - at);
        std::memcpy(Data.get() + at, data, first);
        std::memcpy(Data.get(), data + first, take - first);
        Written.store(write + take, std::memory_order_release);
        if (take < bytes)
            Dropped.fetch_add((bytes - take) / FrameBytes, std::memory_order_relaxed);
    }
    void Overflowed(std::size_t frames) override {
        if (Accepting.load(std::memory_order_acquire))
            Dropped.fetch_add(frames, std::memory_order_relaxed);
    }
    void SetLive(bool live) override { Live.store(live, std::memory_order_release); }
    void Flush() override;

    // Bytes waiting to be read.
    std::size_t Waiting() const {
        return Written.load(std::memory_order_acquire) - Read.load(std::memory_order_relaxed);
    }
    // Copies bytes from the oldest waiting audio and frees their room.
    void Take(std::byte *to, std::size_t bytes) {
        const std::size_t read = Read.load(std::memory_order_relaxed);
        const std::size_t at = read & (Size - 1);
        const std::size_t first = std::min(bytes, Size - at);
        std::memcpy(to, Data.get() + at, first);
        std::memcpy(to + first, Data.get(), bytes - first);
        Read.store(read + bytes, std::memory_order_release);
    }
    // Forgets what waits.
    void Discard() {
        Read.store(Written.load(std::memory_order_acquire), std::memory_order_release);
    }
    // Forgets the oldest bytes of what waits.
    void Skip(std::size_t bytes) {
        Read.store(Read.load(std::memory_order_relaxed) + bytes, std::memory_order_release);
    }

    const HWAVEIN Id;                        // the handle this audio belongs to
    const std::size_t FrameBytes;            // bytes per frame of the open format
    const std::size_t Size;                  // ring bytes, a power of two
    const std::unique_ptr<std::byte[]> Data; // the ring
    std::atomic<std::size_t> Written{0};     // bytes ever written
    std::atomic<std::size_t> Read{0};        // bytes ever read
    std::atomic<bool> Accepting{false};      // the handle is started
    std::atomic<bool> Live{true};            // the stream delivers
};

struct THandle {
    HWAVEIN Id = nullptr;                  // this handle's value
    HWND Window = 0;                       // where notifications go; 0 for none
    WAVEFORMATEX Format{};                 // the open format
    bool Started = false;                  // headers are being filled
    std::vector<WAVEHDR *> Queue;          // headers owned by the driver, oldest first
    TClock::time_point LastSound;          // when audio last came, or capture started
    bool Heard = false;                    // audio came since capture started
    bool Silent = false;                   // the device is gone or stalls: silence keeps the clock
    TClock::time_point SilentFrom;         // where that silence began
    std::uint64_t SilentFrames = 0;        // frames of silence handed out since then
    TClock::time_point SilentTo;           // the time the silence handed out reaches
    std::uint64_t Owed = 0;                // frames of that silence whose audio may still come
    TClock::time_point AudioFrom;          // the time audio took over from the silence
    std::size_t AudioStart = 0;            // the ring's byte count there, less what was dropped
    std::shared_ptr<TCapture> Capture;     // the ring, shared with the stream
    std::unique_ptr<TWaveInStream> Stream; // declared last: closed before the rest goes
};

struct TTable {
    ~TTable() {
        {
            std::lock_guard guard(Lock);
            Quit = true;
        }
        Wake.notify_all();
        if (Pump.joinable())
            Pump.join();
    }

    std::mutex Calls;                                 // one wave-in call at a time
    std::mutex Lock;                                  // handles, queues; the rings' consumer
    std::map<HWAVEIN, std::unique_ptr<THandle>> Open; // live handles
    std::uintptr_t NextId = 0x100;                    // handles are never reused
    std::thread Pump;                                 // moves audio into headers
    std::condition_variable Wake;                     // quitting
    bool Quit = false;                                // the pump ends
};

TTable &Table() {
    // The driver is made first so that it outlives the streams the table still holds at exit.
    WaveInDriver();
    static TTable table;
    return table;
}

// Hands a header back to its owner; Lock is held, so notifications keep queue order.
void Return(const THandle &handle, WAVEHDR *header) {
    header->dwFlags = (header->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
    if (handle.Window != 0)
        PostWaveInNotification(handle.Window, MM_WIM_DATA, handle.Id,
                               reinterpret_cast<LPARAM>(header));
}

// Room left in the oldest queued header, in whole frames' bytes.
std::size_t Room(const THandle &handle) {
    const WAVEHDR &header = *handle.Queue.front();
    const std::size_t room = header.dwBufferLength - header.dwBytesRecorded;
    return room - room % handle.Capture->FrameBytes;
}

// Counts bytes into the oldest header; returns it once full.
void Filled(THandle &handle, std::size_t bytes) {
    WAVEHDR *header = handle.Queue.front();
    header->dwBytesRecorded += static_cast<DWORD>(bytes);
    if (Room(handle) == 0) {
        handle.Queue.erase(handle.Queue.begin());
        Return(handle, header);
    }
}

// Moves waiting audio into the queued headers, oldest first; Lock is held.
void MoveWaiting(THandle &handle) {
    TCapture &capture = *handle.Capture;
    std::size_t waiting = capture.Waiting();
    while (waiting > 0 && !handle.Queue.empty()) {
        WAVEHDR &header = *handle.Queue.front();
        const std::size_t take = std::min(waiting, Room(handle));
        capture.Take(reinterpret_cast<std::byte *>(header.lpData) + header.dwBytesRecorded, take);
        waiting -= take;
        Filled(handle, take);
    }
}

// While the device is gone, hands out silence at the format's rate, counted as lost.
void KeepTime(THandle &handle, TClock::time_point now) {
    if (!handle.Silent) {
        handle.Silent = true;
        handle.SilentFrom = std::max(handle.LastSound, now - LongestCatchUp);
        handle.SilentFrames = 0;
    }
    handle.SilentTo = now;
    const double elapsed = std::chrono::duration<double>(now - handle.SilentFrom).count();
    const auto due = static_cast<std::uint64_t>(elapsed * handle.Format.nSamplesPerSec);
    if (due <= handle.SilentFrames)
        return;
    std::uint64_t frames = due - handle.SilentFrames;
    // Silence that finds no header queued waits for the next one, as audio waits in the ring,
    // and no longer than the ring would hold it.
    const auto ringFrames = static_cast<std::uint64_t>(std::chrono::seconds(RingSpan).count()) *
                            handle.Format.nSamplesPerSec;
    if (frames > ringFrames) {
        Dropped.fetch_add(frames - ringFrames, std::memory_order_relaxed);
        handle.SilentFrames += frames - ringFrames;
        frames = ringFrames;
    }
    const std::size_t frameBytes = handle.Capture->FrameBytes;
    const int silence = handle.Format.wBitsPerSample == 8 ? 0x80 : 0;
    while (frames > 0 && !handle.Queue.empty()) {
        WAVEHDR &header = *handle.Queue.front();
        const std::size_t take = std::min<std::uint64_t>(frames * frameBytes, Room(handle));
        std::memset(header.lpData + header.dwBytesRecorded, silence, take);
        frames -= take / frameBytes;
        handle.SilentFrames += take / frameBytes;
        Dropped.fetch_add(take / frameBytes, std::memory_order_relaxed);
        Filled(handle, take);
    }
}

// Audio that comes after silence kept the clock through a stall may be the stall's own, held
// back by the server and sent at once: what runs ahead of the clock is dropped, oldest first, up
// to the silence handed out in its place, so that positions stay true. Lock is held.
void DropWhatRunsAhead(THandle &handle, TClock::time_point now) {
    TCapture &capture = *handle.Capture;
    const std::size_t written = capture.Written.load(std::memory_order_acquire);
    const std::size_t waiting = written - capture.Read.load(std::memory_order_relaxed);
    if (handle.Silent) {
        handle.Owed = handle.SilentFrames;
        handle.AudioFrom = handle.SilentTo;
        handle.AudioStart = written - waiting;
    }
    if (handle.Owed == 0)
        return;
    if (now - handle.AudioFrom > StallAudioWithin) {
        handle.Owed = 0;
        return;
    }
    const double onTime =
        std::chrono::duration<double>(now - handle.AudioFrom + AheadSlack).count();
    const auto due = static_cast<std::uint64_t>(onTime * handle.Format.nSamplesPerSec);
    const std::uint64_t taken = (written - handle.AudioStart) / capture.FrameBytes;
    if (taken <= due)
        return;
    const std::uint64_t drop =
        std::min({taken - due, handle.Owed, std::uint64_t{waiting / capture.FrameBytes}});
    capture.Skip(drop * capture.FrameBytes);
    handle.AudioStart += drop * capture.FrameBytes;
    handle.Owed -= drop;
}

// Brings a started handle's headers up to date; Lock is held.
void Drain(THandle &handle, TClock::time_point now) {
    if (!handle.Started)
        return;
    const bool live = handle.Capture->Live.load(std::memory_order_acquire);
    if (handle.Capture->Waiting() > 0) {
        DropWhatRunsAhead(handle, now);
        handle.LastSound = now;
        handle.Heard = true;
        handle.Silent = false;
        MoveWaiting(handle);
    }
    // A live stream whose audio stops is stalled (a frozen server sends nothing and says
    // nothing); before its first audio it is only slow to start.
    if (live && !(handle.Heard && handle.Stream->KeepsTime())) {
        handle.Silent = false;
        return;
    }
    // Silence takes over from where the sound stopped, once it has really stopped.
    if (handle.Capture->Waiting() == 0 && now - handle.LastSound >= QuietBeforeSilence)
        KeepTime(handle, now);
}

// Whether the handle needs the pump's short period: its audio waits for the pump, or it keeps
// time with silence. A stream that flushes itself is seen to go within IdlePumpPeriod, and
// its silence then starts where its sound stopped, as with the short period.
bool NeedsPolling(const THandle &handle) {
    return handle.Started && (!handle.Stream->FlushesItself() || handle.Silent ||
                              !handle.Capture->Live.load(std::memory_order_acquire));
}

void PumpLoop(TTable &table) {
    std::unique_lock lock(table.Lock);
    auto period = PumpPeriod;
    while (!table.Wake.wait_for(lock, period, [&] { return table.Quit; })) {
        const auto now = TClock::now();
        period = IdlePumpPeriod;
        for (auto &[id, handle] : table.Open) {
            Drain(*handle, now);
            if (NeedsPolling(*handle))
                period = PumpPeriod;
        }
    }
}

void TCapture::Flush() {
    TTable &table = Table();
    std::lock_guard guard(table.Lock);
    auto found = table.Open.find(Id);
    if (found != table.Open.end())
        Drain(*found->second, TClock::now());
}

// Runs one call under the call lock, letting the driver see it before and after.
template <typename TBody> MMRESULT Traced(TWaveInCallRecord record, TBody body) {
    TTable &table = Table();
    std::lock_guard guard(table.Calls);
    TWaveInDriver &driver = WaveInDriver();
    record.Result = driver.BeforeCall(record);
    if (record.Result == MMSYSERR_NOERROR)
        record.Result = body(record);
    driver.AfterCall(record);
    return record.Result;
}

THandle *Find(TTable &table, HWAVEIN handle) {
    auto found = table.Open.find(handle);
    return found == table.Open.end() ? nullptr : found->second.get();
}

// A header the driver may write into; the queue check needs Lock.
MMRESULT CheckHeader(const WAVEHDR *header, UINT size) {
    if (header == nullptr || size != sizeof(WAVEHDR) || header->lpData == nullptr ||
        header->dwBufferLength == 0)
        return MMSYSERR_INVALPARAM;
    return MMSYSERR_NOERROR;
}

// Whether any handle holds the header; the flags alone could have been overwritten.
bool Queued(const TTable &table, const WAVEHDR *header) {
    for (const auto &[id, handle] : table.Open) {
        if (std::find(handle->Queue.begin(), handle->Queue.end(), header) != handle->Queue.end())
            return true;
    }
    return false;
}

// Linear PCM whose derived fields agree with the rest, within what a sound card does
// (the ring behind a handle is sized from it).
bool WellFormed(const WAVEFORMATEX &format) {
    if (format.wFormatTag != WAVE_FORMAT_PCM || format.nChannels == 0 || format.nChannels > 32 ||
        format.nSamplesPerSec == 0 || format.nSamplesPerSec > 384000 ||
        (format.wBitsPerSample != 8 && format.wBitsPerSample != 16))
        return false;
    const unsigned frameBytes = format.nChannels * format.wBitsPerSample / 8u;
    return format.nBlockAlign == frameBytes &&
           format.nAvgBytesPerSec == format.nSamplesPerSec * frameBytes;
}

// The device a number names, with WAVE_MAPPER resolved.
MMRESULT Resolve(TWaveInDriver &driver, UINT device, UINT &resolved) {
    if (device == WAVE_MAPPER)
        return driver.DefaultDevice(resolved);
    if (device >= driver.DeviceCount())
        return MMSYSERR_BADDEVICEID;
    resolved = device;
    return MMSYSERR_NOERROR;
}

MMRESULT Open(TWaveInCallRecord &call, const WAVEFORMATEX *format) {
    constexpr DWORD known = WAVE_FORMAT_QUERY | CALLBACK_WINDOW;
    if ((call.Flags & ~known) != 0)
        return MMSYSERR_INVALFLAG;
    const bool query = (call.Flags & WAVE_FORMAT_QUERY) != 0;
    const bool window = (call.Flags & CALLBACK_WINDOW) != 0;
    if (format == nullptr || (!query && call.HandleOut == nullptr) ||
        (window && call.Callback == 0))
        return MMSYSERR_INVALPARAM;
    TWaveInDriver &driver = WaveInDriver();
    UINT device = 0;
    if (MMRESULT result = Resolve(driver, call.Device, device))
        return result;
    if (!WellFormed(*format))
        return WAVERR_BADFORMAT;
    if (MMRESULT result = driver.QueryFormat(device, *format))
        return result;
    if (query)
        return MMSYSERR_NOERROR;

    TTable &table = Table();
    auto handle = std::make_unique<THandle>();
    handle->Id = reinterpret_cast<HWAVEIN>(table.NextId++);
    handle->Window = window ? static_cast<HWND>(call.Callback) : 0;
    handle->Format = *format;
    handle->Queue.reserve(16);
    handle->Capture = std::make_shared<TCapture>(handle->Id, *format);
    if (MMRESULT result = driver.Open(device, *format, handle->Capture, handle->Stream))
        return result;
    if (handle->Window != 0 &&
        !PostMessage(handle->Window, MM_WIM_OPEN, reinterpret_cast<WPARAM>(handle->Id), 0))
        return MMSYSERR_INVALPARAM; // no such window: the stream closes with the handle
    call.Handle = handle->Id;
    {
        std::lock_guard guard(table.Lock);
        table.Open.emplace(handle->Id, std::move(handle));
    }
    return MMSYSERR_NOERROR;
}

} // namespace

UINT TWaveInDriver::ReadDevices() { return DeviceCount(); }

MMRESULT TWaveInDriver::BeforeCall(const TWaveInCallRecord &) { return MMSYSERR_NOERROR; }

void TWaveInDriver::AfterCall(const TWaveInCallRecord &) {}

bool TWaveInDriver::KeepCloseNotification(HWND, HWAVEIN) { return false; }

void PostWaveInNotification(HWND window, UINT message, HWAVEIN handle, LPARAM lParam) {
    // A window that has gone no longer wants to hear about the device.
    PostMessage(window, message, reinterpret_cast<WPARAM>(handle), lParam);
}

UINT waveInGetNumDevs() {
    UINT count = 0;
    Traced({.Call = TWaveInCall::GetNumDevs}, [&](TWaveInCallRecord &) {
        count = WaveInDriver().ReadDevices();
        return MMSYSERR_NOERROR;
    });
    return count;
}

MMRESULT waveInGetDevCapsA(UINT device, WAVEINCAPSA *caps, UINT size) {
    return Traced({.Call = TWaveInCall::GetDevCaps, .Device = device, .Record = caps, .Size = size},
                  [&](TWaveInCallRecord &) {
                      if (caps == nullptr || size != sizeof(WAVEINCAPSA))
                          return MMSYSERR_INVALPARAM;
                      TWaveInDriver &driver = WaveInDriver();
                      UINT resolved = 0;
                      if (MMRESULT result = Resolve(driver, device, resolved))
                          return result;
                      WAVEINCAPSA filled{};
                      if (MMRESULT result = driver.Caps(resolved, filled))
                          return result;
                      filled.szPname[sizeof filled.szPname - 1] = '\0';
                      *caps = filled;
                      return MMSYSERR_NOERROR;
                  });
}

MMRESULT waveInOpen(HWAVEIN *handle, UINT device, const WAVEFORMATEX *format, DWORD_PTR callback,
                    DWORD_PTR instance, DWORD flags) {
    TWaveInCallRecord record{.Call = TWaveInCall::Open,
                             .HandleOut = handle,
                             .Device = device,
                             .Record = format,
                             .Size = 0,
                             .Format = format != nullptr ? *format : WAVEFORMATEX{},
                             .Callback = callback,
                             .Instance = instance,
                             .Flags = flags};
    HWAVEIN opened = nullptr;
    MMRESULT result = Traced(record, [&](TWaveInCallRecord &call) {
        MMRESULT r = Open(call, format);
        opened = call.Handle;
        return r;
    });
    if (handle != nullptr && (flags & WAVE_FORMAT_QUERY) == 0)
        *handle = result == MMSYSERR_NOERROR ? opened : nullptr;
    return result;
}

MMRESULT waveInPrepareHeader(HWAVEIN handle, WAVEHDR *header, UINT size) {
    return Traced(
        {.Call = TWaveInCall::PrepareHeader, .Handle = handle, .Record = header, .Size = size},
        [&](TWaveInCallRecord &) {
            TTable &table = Table();
            if (Find(table, handle) == nullptr)
                return MMSYSERR_INVALHANDLE;
            if (MMRESULT result = CheckHeader(header, size))
                return result;
            std::lock_guard guard(table.Lock);
            if (Queued(table, header))
                return WAVERR_STILLPLAYING;
            header->dwFlags |= WHDR_PREPARED;
            return MMSYSERR_NOERROR;
        });
}

MMRESULT waveInAddBuffer(HWAVEIN handle, WAVEHDR *header, UINT size) {
    return Traced(
        {.Call = TWaveInCall::AddBuffer, .Handle = handle, .Record = header, .Size = size},
        [&](TWaveInCallRecord &) {
            TTable &table = Table();
            THandle *open = Find(table, handle);
            if (open == nullptr)
                return MMSYSERR_INVALHANDLE;
            if (MMRESULT result = CheckHeader(header, size))
                return result;
            std::lock_guard guard(table.Lock);
            if (Queued(table, header))
                return WAVERR_STILLPLAYING;
            if ((header->dwFlags & WHDR_PREPARED) == 0)
                return WAVERR_UNPREPARED;
            header->dwFlags = (header->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
            header->dwBytesRecorded = 0;
            open->Queue.push_back(header);
            // Audio that waited for a header goes into it at once.
            if (open->Capture->Waiting() > 0)
                Drain(*open, TClock::now());
            return MMSYSERR_NOERROR;
        });
}

MMRESULT waveInStart(HWAVEIN handle) {
    return Traced({.Call = TWaveInCall::Start, .Handle = handle}, [&](TWaveInCallRecord &) {
        TTable &table = Table();
        THandle *open = Find(table, handle);
        if (open == nullptr)
            return MMSYSERR_INVALHANDLE;
        {
            std::lock_guard guard(table.Lock);
            if (!table.Pump.joinable())
                table.Pump = std::thread(PumpLoop, std::ref(table));
            if (!open->Started) {
                open->Capture->Discard();
                open->LastSound = TClock::now();
                open->Heard = false;
                open->Silent = false;
                open->Owed = 0;
            }
            open->Started = true;
            open->Capture->Accepting.store(true, std::memory_order_release);
        }
        // Outside Lock: starting may wait for the driver, and the pump needs Lock.
        MMRESULT result = open->Stream->Start();
        if (result != MMSYSERR_NOERROR) {
            std::lock_guard guard(table.Lock);
            open->Started = false;
            open->Capture->Accepting.store(false, std::memory_order_release);
        }
        return result;
    });
}

MMRESULT waveInReset(HWAVEIN handle) {
    return Traced({.Call = TWaveInCall::Reset, .Handle = handle}, [&](TWaveInCallRecord &) {
        TTable &table = Table();
        THandle *open = Find(table, handle);
        if (open == nullptr)
            return MMSYSERR_INVALHANDLE;
        {
            std::lock_guard guard(table.Lock);
            open->Capture->Accepting.store(false, std::memory_order_release);
            if (open->Started)
                MoveWaiting(*open); // what was captured before the reset still counts
            open->Started = false;
            open->Capture->Discard();
            for (WAVEHDR *header : open->Queue)
                Return(*open, header);
            open->Queue.clear();
        }
        open->Stream->Stop();
        return MMSYSERR_NOERROR;
    });
}

MMRESULT waveInClose(HWAVEIN handle) {
    return Traced({.Call = TWaveInCall::Close, .Handle = handle}, [&](TWaveInCallRecord &) {
        TTable &table = Table();
        std::unique_ptr<THandle> closing;
        {
            std::lock_guard guard(table.Lock);
            auto found = table.Open.find(handle);
            if (found == table.Open.end())
                return MMSYSERR_INVALHANDLE;
            if (!found->second->Queue.empty())
                return WAVERR_STILLPLAYING;
            closing = std::move(found->second);
            table.Open.erase(found);
        }
        closing->Capture->Accepting.store(false, std::memory_order_release);
        // Outside Lock, as for a reset; the stream keeps the ring alive while it needs it.
        closing->Stream.reset();
        if (closing->Window != 0 &&
            !WaveInDriver().KeepCloseNotification(closing->Window, closing->Id))
            PostWaveInNotification(closing->Window, MM_WIM_CLOSE, closing->Id, 0);
        return MMSYSERR_NOERROR;
    });
}

std::uint64_t WaveInDroppedFrames() { return Dropped.load(std::memory_order_relaxed); }

bool WaveInLive(HWAVEIN handle) {
    TTable &table = Table();
    std::lock_guard guard(table.Lock);
    const THandle *open = Find(table, handle);
    return open != nullptr && open->Capture->Live.load(std::memory_order_acquire);
}
