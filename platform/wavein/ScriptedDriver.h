// The scripted wave-in driver, for tests: devices the test lists, audio the
// test feeds, failures on chosen calls, close notifications held back, and a
// record of every call. Nothing happens unless the test does it (but a lost
// device's started handles keep time with silence); use it from one thread.
#pragma once

#include "platform/wavein/WaveInDriver.h"

#include <cstddef>
#include <map>
#include <span>
#include <string>
#include <vector>

// A device as the test describes it.
struct TScriptedDevice {
    std::string Name;      // reported in the caps, cut to fit
    bool Supported = true; // false: every format is refused with WAVERR_BADFORMAT
};

class TScriptedWaveIn final : public TWaveInDriver {
  public:
    // Forgets devices, failures, held notifications, lost devices and the call record.
    void Reset();
    // Sets the devices; device 0 is the default one.
    void SetDevices(std::vector<TScriptedDevice> devices);
    // Hands audio to every started handle on the device: queued headers fill at once, and
    // what finds no header waits for the next one queued.
    void Feed(UINT device, std::span<const std::byte> audio);
    // Makes the n-th call (from 1, counted since Reset) of that kind return result, doing
    // nothing; a failed waveInGetNumDevs reports no device.
    void FailCall(TWaveInCall call, int n, MMRESULT result);
    // While on, close notifications are held back instead of posted.
    void WithholdCloseNotifications(bool on);
    // Posts the held close notifications, oldest first; returns how many.
    int ReleaseCloseNotifications();
    // Ends capture on the device as an unplugged one would: its streams get no more audio
    // and their handles keep time with silence.
    void LoseDevice(UINT device);
    // Brings a lost device back: its streams take fed audio again.
    void ReturnDevice(UINT device);
    // Every call since Reset, oldest first, with its result.
    const std::vector<TWaveInCallRecord> &Calls() const { return Record; }
    // The calls of one kind since Reset.
    std::vector<TWaveInCallRecord> Calls(TWaveInCall call) const;
    // Empties the call record and nothing else, so that a long run does not keep every call.
    void ForgetCalls() { Record.clear(); }

    UINT DeviceCount() override;
    MMRESULT DefaultDevice(UINT &device) override;
    MMRESULT Caps(UINT device, WAVEINCAPSA &caps) override;
    MMRESULT QueryFormat(UINT device, const WAVEFORMATEX &format) override;
    MMRESULT Open(UINT device, const WAVEFORMATEX &format, std::shared_ptr<TCaptureSink> sink,
                  std::unique_ptr<TWaveInStream> &stream) override;
    MMRESULT BeforeCall(const TWaveInCallRecord &call) override;
    void AfterCall(const TWaveInCallRecord &call) override;
    bool KeepCloseNotification(HWND window, HWAVEIN handle) override;

  private:
    class TStream;
    struct THeldClose {
        HWND Window;
        HWAVEIN Handle;
    };

    std::vector<TScriptedDevice> Devices;                     // as the test set them
    std::vector<bool> Lost;                                   // per device: unplugged
    std::vector<TStream *> Streams;                           // open streams, oldest first
    std::map<std::pair<TWaveInCall, int>, MMRESULT> Failures; // (call, n) -> result
    std::map<TWaveInCall, int> CallCounts;                    // calls seen per kind
    bool Withhold = false;                                    // hold close notifications
    std::vector<THeldClose> HeldCloses;                       // oldest first
    std::vector<TWaveInCallRecord> Record;                    // every call since Reset
};

// The scripted driver, when the program links it.
TScriptedWaveIn &ScriptedWaveIn();
