// The seam between the wave-in calls and a driver. The calls keep handles,
// header queues, the ring behind each handle and notifications; a driver only
// lists devices and runs capture streams that hand their audio to a sink.
#pragma once

#include "platform/wavein/WaveIn.h"

#include <cstddef>
#include <memory>

// The wave-in calls, for call records.
enum class TWaveInCall {
    GetNumDevs,
    GetDevCaps,
    Open,
    PrepareHeader,
    AddBuffer,
    Start,
    Reset,
    Close
};

// One wave-in call with its arguments; fields a call has no use for stay 0.
struct TWaveInCallRecord {
    TWaveInCall Call = TWaveInCall::GetNumDevs; // which call
    HWAVEIN Handle = nullptr;     // handle passed in; Open: the handle stored, 0 if none
    HWAVEIN *HandleOut = nullptr; // Open: where the handle goes
    UINT Device = 0;              // GetDevCaps, Open: device number as passed
    const void *Record = nullptr; // the WAVEHDR, WAVEINCAPSA or WAVEFORMATEX passed
    UINT Size = 0;                // record size passed
    WAVEFORMATEX Format{};        // Open: a copy of the format, zeroed when none was passed
    DWORD_PTR Callback = 0;       // Open
    DWORD_PTR Instance = 0;       // Open
    DWORD Flags = 0;              // Open
    MMRESULT Result = 0;          // what the call returned (GetNumDevs: 0)
};

// Takes captured audio for one handle. Deliver and Overflowed run on the driver's
// capture thread and are real-time safe: no lock, no allocation, no system call.
class TCaptureSink {
  public:
    // Bytes of whole frames in the open format, oldest first; what finds no room is counted.
    virtual void Deliver(const std::byte *data, std::size_t bytes) = 0;
    // The source threw frames away before they reached us (an upstream overflow).
    virtual void Overflowed(std::size_t frames) = 0;
    // Whether the stream delivers: false while its device or server is gone; any thread.
    virtual void SetLive(bool live) = 0;
    // Moves what waits into queued headers now: from a capture thread that may take a lock, or
    // for drivers without a capture thread. Never from a real-time callback.
    virtual void Flush() = 0;

  protected:
    ~TCaptureSink() = default;
};

// A capture stream on one device; destroying it closes it. A stream that loses its
// device tells its sink and reopens the same device by itself until it is back.
class TWaveInStream {
  public:
    virtual ~TWaveInStream() = default;
    // Starts delivering to the sink; starting a running stream does nothing.
    virtual MMRESULT Start() = 0;
    // Stops delivering; returns within a bounded time and never calls the sink afterwards.
    virtual void Stop() = 0;
    // Whether the stream calls its sink's Flush after each delivery while it is live; the
    // calls then poll only for what it does not bring (a real-time callback cannot flush).
    virtual bool FlushesItself() const { return false; }
    // Whether the stream's audio comes at its device's rate by itself, so that a pause in it is
    // a stall the calls keep time through with silence (a scripted stream waits for its test).
    virtual bool KeepsTime() const { return true; }
};

class TWaveInDriver {
  public:
    // Reads the device list afresh and counts it; the other calls use the list last read.
    virtual UINT ReadDevices();
    // Devices of the list last read, numbered 0 to n-1.
    virtual UINT DeviceCount() = 0;
    // The device WAVE_MAPPER stands for; MMSYSERR_BADDEVICEID when there is none.
    virtual MMRESULT DefaultDevice(UINT &device) = 0;
    // Fills caps of an existing device.
    virtual MMRESULT Caps(UINT device, WAVEINCAPSA &caps) = 0;
    // Whether an existing device captures in a well-formed PCM format.
    virtual MMRESULT QueryFormat(UINT device, const WAVEFORMATEX &format) = 0;
    // Opens a stopped stream on an existing device in an accepted format; feeds sink once
    // started. The stream keeps the sink alive for as long as it may still call it.
    virtual MMRESULT Open(UINT device, const WAVEFORMATEX &format,
                          std::shared_ptr<TCaptureSink> sink,
                          std::unique_ptr<TWaveInStream> &stream) = 0;

    // Sees every call before it acts; a non-zero result fails the call without effect.
    virtual MMRESULT BeforeCall(const TWaveInCallRecord &call);
    // Sees every call with its result once it has acted.
    virtual void AfterCall(const TWaveInCallRecord &call);
    // Offered each close notification; true when the driver keeps it to post later.
    virtual bool KeepCloseNotification(HWND window, HWAVEIN handle);

  protected:
    ~TWaveInDriver() = default;
};

// The driver the program links.
TWaveInDriver &WaveInDriver();

// Posts a wave-in notification to a window; any thread.
void PostWaveInNotification(HWND window, UINT message, HWAVEIN handle, LPARAM lParam);
