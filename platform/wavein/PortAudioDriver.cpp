// The wave-in driver on PortAudio: the devices are PortAudio's input devices
// in PortAudio's order, and PortAudio's callback thread is the capture
// thread. Streams are only ever aborted, never drained: draining has been
// seen to wait forever on a source that stopped delivering.
#include "platform/wavein/WaveInDriver.h"

#include <alsa/asoundlib.h>
#include <dlfcn.h>
#include <portaudio.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// ALSA and JACK report every probe of a missing device or server on stderr; the
// program shows its own errors.
void IgnoreAlsaError(const char *, int, const char *, int, const char *, ...) {}
void IgnoreJackMessage(const char *) {}

// PortAudio brings JACK's client library along; its message hooks are found at run time
// so that the build does not need JACK's development files.
void SilenceJack() {
    using TSetHandler = void (*)(void (*)(const char *));
    for (const char *name : {"jack_set_error_function", "jack_set_info_function"}) {
        if (auto set = reinterpret_cast<TSetHandler>(dlsym(RTLD_DEFAULT, name)))
            set(&IgnoreJackMessage);
    }
}

MMRESULT FromPortAudio(PaError error) {
    switch (error) {
    case paNoError:
        return MMSYSERR_NOERROR;
    case paInvalidDevice:
        return MMSYSERR_BADDEVICEID;
    case paInvalidChannelCount:
    case paInvalidSampleRate:
    case paSampleFormatNotSupported:
    case paBadIODeviceCombination:
        return WAVERR_BADFORMAT;
    case paInsufficientMemory:
        return MMSYSERR_NOMEM;
    case paDeviceUnavailable:
        return MMSYSERR_ALLOCATED;
    case paNotInitialized:
        return MMSYSERR_NODRIVER;
    default:
        return MMSYSERR_ERROR;
    }
}

class TPortAudioStream final : public TWaveInStream {
  public:
    TPortAudioStream(TCaptureSink &sink, std::size_t frameBytes)
        : Sink(sink), FrameBytes(frameBytes) {}
    ~TPortAudioStream() override {
        if (Stream != nullptr)
            Pa_CloseStream(Stream); // aborts a running stream first
    }
    MMRESULT Start() override {
        const PaError error = Pa_StartStream(Stream);
        return error == paStreamIsNotStopped ? MMSYSERR_NOERROR : FromPortAudio(error);
    }
    void Stop() override { Pa_AbortStream(Stream); }

    static int Callback(const void *input, void *, unsigned long frames,
                        const PaStreamCallbackTimeInfo *, PaStreamCallbackFlags, void *self) {
        auto &stream = *static_cast<TPortAudioStream *>(self);
        if (input != nullptr)
            stream.Sink.Deliver(static_cast<const std::byte *>(input), frames * stream.FrameBytes);
        return paContinue;
    }

    PaStream *Stream = nullptr; // set once opened
    TCaptureSink &Sink;         // where captured audio goes
    std::size_t FrameBytes;     // bytes per frame of the open format
};

class TPortAudioDriver final : public TWaveInDriver {
  public:
    // PortAudio stays initialised until the process ends: terminating it unloads ALSA's
    // plugins and loses what they allocated when loaded.
    TPortAudioDriver() {
        snd_lib_error_set_handler(&IgnoreAlsaError);
        SilenceJack();
        setenv("JACK_NO_START_SERVER", "1", 0); // probing must not launch a sound server
        Ready = Pa_Initialize() == paNoError;
        if (!Ready)
            return;
        const PaDeviceIndex count = Pa_GetDeviceCount();
        for (PaDeviceIndex i = 0; i < count; ++i) {
            const PaDeviceInfo *info = Pa_GetDeviceInfo(i);
            if (info != nullptr && info->maxInputChannels > 0)
                Inputs.push_back(i);
        }
    }

    UINT DeviceCount() override { return static_cast<UINT>(Inputs.size()); }

    MMRESULT DefaultDevice(UINT &device) override {
        const PaDeviceIndex preferred = Ready ? Pa_GetDefaultInputDevice() : paNoDevice;
        auto found = std::find(Inputs.begin(), Inputs.end(), preferred);
        if (found == Inputs.end())
            return MMSYSERR_BADDEVICEID;
        device = static_cast<UINT>(found - Inputs.begin());
        return MMSYSERR_NOERROR;
    }

    MMRESULT Caps(UINT device, WAVEINCAPSA &caps) override {
        const PaDeviceInfo *info = Pa_GetDeviceInfo(Inputs[device]);
        if (info == nullptr)
            return MMSYSERR_NODRIVER;
        std::strncpy(caps.szPname, info->name, sizeof caps.szPname - 1);
        caps.wChannels = static_cast<WORD>(std::min(info->maxInputChannels, 0xFFFF));
        return MMSYSERR_NOERROR;
    }

    MMRESULT QueryFormat(UINT device, const WAVEFORMATEX &format) override {
        const PaStreamParameters input = Parameters(device, format);
        return FromPortAudio(Pa_IsFormatSupported(&input, nullptr, format.nSamplesPerSec));
    }

    MMRESULT Open(UINT device, const WAVEFORMATEX &format, TCaptureSink &sink,
                  std::unique_ptr<TWaveInStream> &stream) override {
        auto opened = std::make_unique<TPortAudioStream>(sink, format.nBlockAlign);
        const PaStreamParameters input = Parameters(device, format);
        const PaError error = Pa_OpenStream(&opened->Stream, &input, nullptr, format.nSamplesPerSec,
                                            paFramesPerBufferUnspecified, paNoFlag,
                                            &TPortAudioStream::Callback, opened.get());
        if (error != paNoError) {
            opened->Stream = nullptr;
            return FromPortAudio(error);
        }
        stream = std::move(opened);
        return MMSYSERR_NOERROR;
    }

  private:
    PaStreamParameters Parameters(UINT device, const WAVEFORMATEX &format) const {
        PaStreamParameters input{};
        input.device = Inputs[device];
        input.channelCount = format.nChannels;
        input.sampleFormat = format.wBitsPerSample == 8 ? paUInt8 : paInt16;
        const PaDeviceInfo *info = Pa_GetDeviceInfo(input.device);
        input.suggestedLatency = info != nullptr ? info->defaultLowInputLatency : 0.02;
        return input;
    }

    bool Ready = false;                // PortAudio initialised
    std::vector<PaDeviceIndex> Inputs; // our device number -> PortAudio's index
};

} // namespace

TWaveInDriver &WaveInDriver() {
    static TPortAudioDriver driver;
    return driver;
}
