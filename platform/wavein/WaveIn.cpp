// The wave-in calls on top of any driver: handles, argument checks, header
// queues, filling headers from the capture thread and posting notifications.
// One lock serialises the calls; a second, shorter one guards what the
// capture thread touches, so that a stream is never stopped while holding it.
#include "platform/wavein/WaveInDriver.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

namespace {

struct THandle final : TCaptureSink {
    HWAVEIN Id = nullptr;                  // this handle's value
    HWND Window = 0;                       // where notifications go; 0 for none
    std::size_t FrameBytes = 1;            // bytes per frame of the open format
    bool Started = false;                  // headers are being filled
    std::vector<WAVEHDR *> Queue;          // headers owned by the driver, oldest first
    std::unique_ptr<TWaveInStream> Stream; // declared last: stopped before the rest goes

    void Deliver(const std::byte *data, std::size_t bytes) override;
};

struct TTable {
    std::mutex Calls;                                 // one wave-in call at a time
    std::mutex Lock;                                  // queues and Started, shared with capture
    std::map<HWAVEIN, std::unique_ptr<THandle>> Open; // live handles
    std::uintptr_t NextId = 0x100;                    // handles are never reused
    std::atomic<std::uint64_t> DroppedFrames{0};      // audio that found no header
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

void THandle::Deliver(const std::byte *data, std::size_t bytes) {
    TTable &table = Table();
    std::lock_guard guard(table.Lock);
    if (!Started)
        return;
    while (bytes > 0) {
        if (Queue.empty()) {
            table.DroppedFrames += bytes / FrameBytes;
            return;
        }
        WAVEHDR *header = Queue.front();
        const std::size_t take =
            std::min<std::size_t>(header->dwBufferLength - header->dwBytesRecorded, bytes);
        std::memcpy(header->lpData + header->dwBytesRecorded, data, take);
        header->dwBytesRecorded += static_cast<DWORD>(take);
        data += take;
        bytes -= take;
        if (header->dwBytesRecorded == header->dwBufferLength) {
            Queue.erase(Queue.begin());
            Return(*this, header);
        }
    }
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

// Linear PCM whose derived fields agree with the rest.
bool WellFormed(const WAVEFORMATEX &format) {
    if (format.wFormatTag != WAVE_FORMAT_PCM || format.nChannels == 0 ||
        format.nSamplesPerSec == 0 || (format.wBitsPerSample != 8 && format.wBitsPerSample != 16))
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
    handle->FrameBytes = format->nBlockAlign;
    handle->Queue.reserve(16);
    if (MMRESULT result = driver.Open(device, *format, *handle, handle->Stream))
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
        count = WaveInDriver().DeviceCount();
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
            open->Started = true;
        }
        // Outside Lock: starting may wait for the capture thread, which takes Lock.
        MMRESULT result = open->Stream->Start();
        if (result != MMSYSERR_NOERROR) {
            std::lock_guard guard(table.Lock);
            open->Started = false;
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
            open->Started = false;
            for (WAVEHDR *header : open->Queue)
                Return(*open, header);
            open->Queue.clear();
        }
        // Outside Lock: stopping waits for the capture thread, which takes Lock.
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
        // Outside Lock, as for a reset; the sink outlives its stream.
        closing->Stream.reset();
        if (closing->Window != 0 &&
            !WaveInDriver().KeepCloseNotification(closing->Window, closing->Id))
            PostWaveInNotification(closing->Window, MM_WIM_CLOSE, closing->Id, 0);
        return MMSYSERR_NOERROR;
    });
}

std::uint64_t WaveInDroppedFrames() { return Table().DroppedFrames.load(); }
