// The program's driver on a Linux desktop: the sound server's sources through
// libpulse when a server answers, else the ALSA and JACK devices through
// PortAudio. Each listing chooses again, so a server started later is seen.
#include "platform/wavein/Drivers.h"

namespace {

class TDesktopDriver final : public TWaveInDriver {
  public:
    // Both drivers are made now, so that they outlive the handles still open at exit.
    TDesktopDriver() {
        PulseWaveIn();
        PortAudioWaveIn();
    }
    UINT ReadDevices() override {
        const UINT count = PulseWaveIn().ReadDevices();
        if (!PulseServerAbsent()) {
            Current = &PulseWaveIn();
            return count;
        }
        // PortAudio only where no server listens: through ALSA it would wait on a slow one too.
        Current = &PortAudioWaveIn();
        return Current->ReadDevices();
    }
    UINT DeviceCount() override { return Chosen().DeviceCount(); }
    MMRESULT DefaultDevice(UINT &device) override { return Chosen().DefaultDevice(device); }
    MMRESULT Caps(UINT device, WAVEINCAPSA &caps) override { return Chosen().Caps(device, caps); }
    MMRESULT QueryFormat(UINT device, const WAVEFORMATEX &format) override {
        return Chosen().QueryFormat(device, format);
    }
    MMRESULT Open(UINT device, const WAVEFORMATEX &format, std::shared_ptr<TCaptureSink> sink,
                  std::unique_ptr<TWaveInStream> &stream) override {
        return Chosen().Open(device, format, std::move(sink), stream);
    }

  private:
    // The driver of the last listing; a caller that never listed gets one now.
    TWaveInDriver &Chosen() {
        if (Current == nullptr)
            ReadDevices();
        return *Current;
    }

    TWaveInDriver *Current = nullptr; // chosen by the last listing
};

} // namespace

TWaveInDriver &WaveInDriver() {
    static TDesktopDriver driver;
    return driver;
}
