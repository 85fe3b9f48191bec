// The recording control: opens the capture device twice, keeps four buffers
// circulating between the driver and the decoding engine, and stops and closes
// the device again. Everything runs on the UI thread; the driver's notifications
// arrive as posted messages that the owning window hands to HandleNotification.
#pragma once

#include "platform/wavein/WaveIn.h"

#include <array>
#include <cstdint>

class TDecodingEngine;
class TLedDisplay;

constexpr int WaveBufferCount = 4;      // buffers circulating between driver and engine
constexpr DWORD WaveBufferBytes = 2048; // the part of each buffer handed to the driver
constexpr int WaveBufferStorage = 2050; // each buffer's size: room for 1025 samples
constexpr int BoundedWaitPasses = 3001; // the most passes the bounded wait makes

using TWaveBuffer = std::array<char, WaveBufferStorage>;

class TRecordingControl {
  public:
    // Posts go to window; filled blocks go to engine.ProcessBlock; meter.SetPosition(0) when a
    // recording ends. All state starts at zero; the three must outlive the control.
    TRecordingControl(HWND window, TDecodingEngine &engine, TLedDisplay &meter);
    TRecordingControl(const TRecordingControl &) = delete;
    TRecordingControl &operator=(const TRecordingControl &) = delete;

    // True: starts a recording unless one runs (returns without waiting for the driver).
    // False: resets and closes both handles, then the bounded wait.
    void SwitchRecording(bool Active);
    // Tests open, data, close in that order; any other message is ignored. Call for every message.
    void HandleNotification(const TMessage &message);
    // The bounded wait: ProcessMessages, Sleep(1), one pass; until !Recording or after pass 3001.
    // Returns the passes made.
    int BoundedWait();
    // For the window's destruction: resets and closes each non-zero handle; fields keep their
    // values; no wait.
    void ResetAndCloseOpenHandles();

    bool Recording() const { return FRecording; }  // a recording runs
    bool Stopping() const { return FStopping; }    // returned buffers are not processed
    int OpenCount() const { return FOpenCount; }   // open notifications since the last reset
    int CloseCount() const { return FCloseCount; } // close notifications since the last reset
    HWAVEIN WaveInHandle() const { return FWaveInHandle; }   // carries the buffers; 0 for none
    HWAVEIN WaveInHandle2() const { return FWaveInHandle2; } // the second handle; 0 for none
    // Header i always describes buffer i.
    const std::array<WAVEHDR, WaveBufferCount> &WaveHeaders() const { return FWaveHeaders; }
    // The capture memory; the driver is given the first 2048 bytes of each buffer.
    const std::array<TWaveBuffer, WaveBufferCount> &WaveBuffers() const { return FWaveBuffers; }

  private:
    void Start();                              // the start sequence, both opens succeeding or not
    bool Open(HWAVEIN &handle);                // one open with CALLBACK_WINDOW; its box on failure
    void FailureStep(MMRESULT result);         // the result's box, then Stopping and not Recording
    void Stop();                               // the stop sequence, ending with the bounded wait
    static void ResetAndClose(HWAVEIN handle); // both calls on a non-zero handle, unchecked
    void ReturnedBuffer(LPARAM lParam);        // the data branch for the header at lParam

    HWND Window;                                             // where the driver posts
    TDecodingEngine &Engine;                                 // gets every filled block
    TLedDisplay &Meter;                                      // set to 0 when a recording ends
    std::array<WAVEHDR, WaveBufferCount> FWaveHeaders{};     // header i describes buffer i
    std::array<TWaveBuffer, WaveBufferCount> FWaveBuffers{}; // capture memory
    bool FStopping = false;                                  // returned buffers are not processed
    std::int32_t FCloseCount = 0;                            // the second close ends a recording
    std::int32_t FOpenCount = 0;      // threshold 1: back to 0 after each open
    HWAVEIN FWaveInHandle = nullptr;  // carries the buffers and is started
    HWAVEIN FWaveInHandle2 = nullptr; // opened and closed with the first only
    bool FRecording = false;          // a recording runs
};
