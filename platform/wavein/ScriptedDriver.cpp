// The scripted driver: every device, every block of audio and every failure
// comes from the test, and audio reaches the headers on the test's own thread.
#include "platform/wavein/ScriptedDriver.h"

#include <algorithm>
#include <cstring>

class TScriptedWaveIn::TStream final : public TWaveInStream {
  public:
    TStream(TScriptedWaveIn &owner, UINT device, std::shared_ptr<TCaptureSink> sink)
        : Owner(owner), Device(device), Sink(std::move(sink)) {
        Owner.Streams.push_back(this);
    }
    ~TStream() override { std::erase(Owner.Streams, this); }
    MMRESULT Start() override {
        Running = true;
        return MMSYSERR_NOERROR;
    }
    void Stop() override { Running = false; }
    bool KeepsTime() const override { return false; }

    TScriptedWaveIn &Owner;             // the driver listing this stream
    UINT Device;                        // device captured from
    std::shared_ptr<TCaptureSink> Sink; // where fed audio goes
    bool Running = false;               // started and not stopped
};

TScriptedWaveIn &ScriptedWaveIn() {
    // Built on first use. The handle table asks for the driver before building itself, so streams
    // still open at exit can unlist themselves.
    static TScriptedWaveIn driver;
    return driver;
}

TWaveInDriver &WaveInDriver() { return ScriptedWaveIn(); }

// Streams stays, since open streams unlist themselves. Held close notifications are dropped, not
// posted.
void TScriptedWaveIn::Reset() {
    Devices.clear();
    Lost.clear();
    Failures.clear();
    CallCounts.clear();
    Withhold = false;
    HeldCloses.clear();
    Record.clear();
}

void TScriptedWaveIn::SetDevices(std::vector<TScriptedDevice> devices) {
    Devices = std::move(devices);
    // Lost keeps the same length as Devices, so an index valid for one is valid for the other.
    Lost.assign(Devices.size(), false);
}

void TScriptedWaveIn::Feed(UINT device, std::span<const std::byte> audio) {
    if (device >= Lost.size() || Lost[device])
        return;
    for (TStream *stream : Streams) {
        if (stream->Device == device && stream->Running) {
            stream->Sink->Deliver(audio.data(), audio.size());
            // Moves the audio into queued headers on this thread, without waiting for the pump.
            stream->Sink->Flush();
        }
    }
}

void TScriptedWaveIn::FailCall(TWaveInCall call, int n, MMRESULT result) {
    Failures[{call, n}] = result;
}

void TScriptedWaveIn::WithholdCloseNotifications(bool on) { Withhold = on; }

int TScriptedWaveIn::ReleaseCloseNotifications() {
    // Takes the list but leaves Withhold as it is, so later closes may still be held.
    const std::vector<THeldClose> held = std::move(HeldCloses);
    HeldCloses.clear();
    for (const THeldClose &close : held)
        PostWaveInNotification(close.Window, MM_WIM_CLOSE, close.Handle, 0);
    return static_cast<int>(held.size());
}

void TScriptedWaveIn::LoseDevice(UINT device) {
    if (device >= Lost.size())
        return;
    // Running is untouched, so a started stream takes audio again after ReturnDevice without
    // another Start.
    Lost[device] = true;
    for (TStream *stream : Streams) {
        if (stream->Device == device)
            stream->Sink->SetLive(false);
    }
}

void TScriptedWaveIn::ReturnDevice(UINT device) {
    if (device >= Lost.size())
        return;
    Lost[device] = false;
    for (TStream *stream : Streams) {
        if (stream->Device == device)
            stream->Sink->SetLive(true);
    }
}

std::vector<TWaveInCallRecord> TScriptedWaveIn::Calls(TWaveInCall call) const {
    std::vector<TWaveInCallRecord> calls;
    std::copy_if(Record.begin(), Record.end(), std::back_inserter(calls),
                 [call](const TWaveInCallRecord &r) { return r.Call == call; });
    return calls;
}

UINT TScriptedWaveIn::DeviceCount() { return static_cast<UINT>(Devices.size()); }

MMRESULT TScriptedWaveIn::DefaultDevice(UINT &device) {
    if (Devices.empty())
        return MMSYSERR_BADDEVICEID;
    device = 0;
    return MMSYSERR_NOERROR;
}

MMRESULT TScriptedWaveIn::Caps(UINT device, WAVEINCAPSA &caps) {
    const std::string &name = Devices[device].Name;
    // The caller passes zeroed caps, so the byte left free ends the name: with a 32-byte field, a
    // 40-character name keeps its first 31.
    std::memcpy(caps.szPname, name.data(), std::min(name.size(), sizeof caps.szPname - 1));
    caps.wChannels = 1;
    return MMSYSERR_NOERROR;
}

MMRESULT TScriptedWaveIn::QueryFormat(UINT device, const WAVEFORMATEX &) {
    return Devices[device].Supported ? MMSYSERR_NOERROR : WAVERR_BADFORMAT;
}

MMRESULT TScriptedWaveIn::Open(UINT device, const WAVEFORMATEX &,
                               std::shared_ptr<TCaptureSink> sink,
                               std::unique_ptr<TWaveInStream> &stream) {
    // Only a real open notices the loss; a format query on a lost device still succeeds.
    if (Lost[device])
        return MMSYSERR_BADDEVICEID;
    stream = std::make_unique<TStream>(*this, device, std::move(sink));
    return MMSYSERR_NOERROR;
}

MMRESULT TScriptedWaveIn::BeforeCall(const TWaveInCallRecord &call) {
    // Failed calls count too. After FailCall(Open, 2, r), the first open finds no entry and
    // proceeds, the second returns r without running, and the third proceeds.
    const int n = ++CallCounts[call.Call];
    auto failure = Failures.find({call.Call, n});
    return failure == Failures.end() ? MMSYSERR_NOERROR : failure->second;
}

// Calls failed by BeforeCall are recorded as well, with the result they returned.
void TScriptedWaveIn::AfterCall(const TWaveInCallRecord &call) { Record.push_back(call); }

bool TScriptedWaveIn::KeepCloseNotification(HWND window, HWAVEIN handle) {
    if (!Withhold)
        return false;
    HeldCloses.push_back({window, handle});
    // True tells waveInClose not to post; the stream is already closed by then.
    return true;
}
