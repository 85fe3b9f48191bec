// The capture both live benches run: the default device opened for 48 kHz
// mono, four headers circulating between the driver and a UI thread that
// sleeps until woken.
#pragma once

#include "platform/wavein/WaveIn.h"

#include <array>

// Owns the device, the window handle and the headers; a bench adds what it counts.
class TCaptureLoop : public TMessageTarget {
  public:
    static constexpr DWORD BufferBytes = 2048; // the size of each header's buffer

    // Installs wakeUp, opens the device and queues and starts the four headers; see Opened().
    explicit TCaptureLoop(void (*wakeUp)());
    TCaptureLoop(const TCaptureLoop &) = delete;
    TCaptureLoop &operator=(const TCaptureLoop &) = delete;

    // False when the device did not open; nothing then circulates.
    bool Opened() const { return IsOpen; }
    // Hands each filled header to OnData, then queues it again.
    void Dispatch(TMessage &message) final;

  protected:
    // Resets and closes the device, drops what it returned and removes the wake-up.
    ~TCaptureLoop();
    // A filled header came back, before it is queued again. UI thread.
    virtual void OnData(const WAVEHDR &header) = 0;

  private:
    HWND Window;              // the handle the driver notifies
    HWAVEIN Handle = nullptr; // the open device
    std::array<WAVEHDR, 4> Headers{};
    std::array<std::array<char, BufferBytes>, 4> Buffers{};
    bool IsOpen = false;
    bool Closing = false; // set once teardown began: OnData is no longer called
};
