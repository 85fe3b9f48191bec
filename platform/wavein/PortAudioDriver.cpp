// The wave-in driver on PortAudio (ALSA and JACK): the devices are PortAudio's
// input devices in PortAudio's order. PortAudio's callback only copies into the
// handle's ring; every other PortAudio call runs on a thread of its own, waited
// for with a bound; a watchdog reopens a stream whose device stopped delivering.
#include "platform/wavein/BoundedThread.h"
#include "platform/wavein/DeviceNames.h"
#include "platform/wavein/Drivers.h"

#include <alsa/asoundlib.h>
#include <dlfcn.h>
#include <portaudio.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

constexpr auto AnswerBound = 400ms; // what a caller waits for PortAudio at most
constexpr auto Silence = 3s;        // a busy server may pause for a second or two; longer is dead
constexpr auto FirstCallback = 4s;  // a sound server may take this long to feed a new stream
constexpr auto RetryEvery = 1s;     // how often a dead stream is reopened
constexpr auto WatchEvery = 100ms;  // how often the watchdog looks
constexpr DWORD HeaderBytes = 2048; // the callers' header size: one callback fills one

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

bool FormatError(PaError error) {
    return error == paInvalidChannelCount || error == paInvalidSampleRate ||
           error == paSampleFormatNotSupported || error == paBadIODeviceCombination;
}

MMRESULT FromPortAudio(PaError error) {
    switch (error) {
    case paNoError:
        return MMSYSERR_NOERROR;
    case paInvalidDevice:
        return MMSYSERR_BADDEVICEID;
    case paInsufficientMemory:
        return MMSYSERR_NOMEM;
    case paDeviceUnavailable:
        return MMSYSERR_ALLOCATED;
    default:
        return FormatError(error) ? WAVERR_BADFORMAT : MMSYSERR_NODRIVER;
    }
}

// A format refusal from a device that refuses its own default format too says that the
// device, or the server behind it, is not there; only otherwise is it the format.
PaError WhyRefused(PaError error, const PaStreamParameters &input) {
    if (!FormatError(error))
        return error;
    const PaDeviceInfo *info = Pa_GetDeviceInfo(input.device);
    if (info == nullptr)
        return paInvalidDevice;
    PaStreamParameters plain = input;
    plain.channelCount = 1;
    plain.sampleFormat = paInt16;
    return Pa_IsFormatSupported(&plain, nullptr, info->defaultSampleRate) == paNoError
               ? error
               : paNotInitialized;
}

// What the capture callback and the watchdog share with a handle's stream. It lives until
// PortAudio has closed the stream, even after the handle that opened it is gone.
struct TStreamState {
    std::shared_ptr<TCaptureSink> Sink;  // the handle's ring
    std::size_t FrameBytes = 0;          // bytes per frame of the open format
    PaStreamParameters Input{};          // device and format to capture
    double Rate = 0;                     // frames per second
    unsigned long BlockFrames = 0;       // frames per callback: one header's worth
    PaStream *Stream = nullptr;          // PortAudio's thread only
    std::atomic<bool> Feeding{false};    // the handle is started: the callback delivers
    std::atomic<bool> Closed{false};     // the handle is gone
    std::atomic<std::uint64_t> Beats{0}; // callbacks so far
    std::atomic<bool> Ended{false};      // PortAudio ended the stream by itself
    std::atomic<bool> Repairing{false};  // a reopen is queued or running

    // Runs on PortAudio's capture thread: copies, counts, nothing else.
    static int Callback(const void *input, void *, unsigned long frames,
                        const PaStreamCallbackTimeInfo *, PaStreamCallbackFlags flags, void *self) {
        auto &state = *static_cast<TStreamState *>(self);
        state.Beats.fetch_add(1, std::memory_order_relaxed);
        if (!state.Feeding.load(std::memory_order_acquire) || input == nullptr)
            return paContinue;
        // How much was lost upstream is not told; one callback's worth is counted.
        if ((flags & paInputOverflow) != 0)
            state.Sink->Overflowed(frames);
        state.Sink->Deliver(static_cast<const std::byte *>(input), frames * state.FrameBytes);
        return paContinue;
    }
    static void Finished(void *self) {
        static_cast<TStreamState *>(self)->Ended.store(true, std::memory_order_release);
    }

    // Opens (if needed) and starts the stream; PortAudio's thread.
    PaError Run() {
        if (Stream == nullptr) {
            const PaError e = Pa_OpenStream(&Stream, &Input, nullptr, Rate, BlockFrames, paNoFlag,
                                            &Callback, this);
            if (e != paNoError) {
                Stream = nullptr;
                return WhyRefused(e, Input);
            }
            Pa_SetStreamFinishedCallback(Stream, &Finished);
        }
        Ended.store(false, std::memory_order_release);
        const PaError e = Pa_StartStream(Stream);
        return e == paStreamIsNotStopped ? paNoError : e;
    }
    // Closes the stream without draining: a stalled source never drains; PortAudio's thread.
    void Shut() {
        if (Stream == nullptr)
            return;
        Pa_AbortStream(Stream);
        Pa_CloseStream(Stream);
        Stream = nullptr;
    }
};

// Watches the started streams and reopens the ones that stopped delivering.
class TWatchdog {
  public:
    explicit TWatchdog(TBoundedThread &thread) : Thread(thread) {}
    ~TWatchdog() {
        {
            std::lock_guard guard(Lock);
            Quit = true;
        }
        Wake.notify_all();
        if (Worker.joinable())
            Worker.join();
    }
    void Watch(const std::shared_ptr<TStreamState> &state) {
        std::lock_guard guard(Lock);
        if (!Worker.joinable())
            Worker = std::thread([this] { Loop(); });
        for (const TWatched &w : Streams) {
            if (w.State.lock() == state)
                return;
        }
        Streams.push_back({state, state->Beats.load(), TClock::now(), TClock::time_point{}, false});
    }

  private:
    struct TWatched {
        std::weak_ptr<TStreamState> State;
        std::uint64_t Beats;            // callbacks seen at the last look
        TClock::time_point LastBeat;    // when they last moved
        TClock::time_point LastAttempt; // when a reopen was last queued
        bool Flowing;                   // callbacks came since the stream was last opened
    };

    void Loop() {
        std::unique_lock lock(Lock);
        while (!Wake.wait_for(lock, WatchEvery, [this] { return Quit; })) {
            const auto now = TClock::now();
            std::erase_if(Streams, [](const TWatched &w) {
                auto state = w.State.lock();
                return state == nullptr || state->Closed.load();
            });
            for (TWatched &w : Streams)
                Look(w, now);
        }
    }

    void Look(TWatched &w, TClock::time_point now) {
        auto state = w.State.lock();
        const std::uint64_t beats = state->Beats.load();
        if (!state->Feeding.load()) {
            w.Beats = beats;
            w.LastBeat = now;
            return;
        }
        if (beats != w.Beats) {
            w.Beats = beats;
            w.LastBeat = now;
            w.Flowing = true;
            if (!state->Ended.load())
                state->Sink->SetLive(true);
            return;
        }
        // A new stream may wait for its first callback longer than a flowing one between two:
        // reopening it sooner would only start the wait again.
        if (!state->Ended.load() && now - w.LastBeat < (w.Flowing ? Silence : FirstCallback))
            return;
        state->Sink->SetLive(false);
        if (state->Repairing.load() || now - w.LastAttempt < RetryEvery)
            return;
        w.LastAttempt = now;
        w.LastBeat = now;
        w.Flowing = false;
        state->Repairing.store(true);
        Thread.Post([state] {
            state->Shut();
            if (state->Feeding.load() && !state->Closed.load() && state->Run() != paNoError)
                state->Shut();
            state->Repairing.store(false);
        });
    }

    TBoundedThread &Thread;
    std::mutex Lock;
    std::condition_variable Wake;
    std::vector<TWatched> Streams; // started at least once, until closed
    bool Quit = false;
    std::thread Worker;
};

// A handle's stream. The device is opened only when capture first starts: a handle that
// is never started (the caller's second one) must not hold a device that allows one user.
class TPortAudioStream final : public TWaveInStream {
  public:
    TPortAudioStream(TBoundedThread &thread, TWatchdog &watchdog,
                     std::shared_ptr<TStreamState> state)
        : Thread(thread), Watchdog(watchdog), State(std::move(state)) {}
    ~TPortAudioStream() override {
        State->Feeding.store(false);
        State->Closed.store(true);
        Thread.Post([state = State] { state->Shut(); });
    }
    MMRESULT Start() override {
        State->Feeding.store(true);
        const auto error =
            Thread.Call<PaError>([state = State] { return state->Run(); }, AnswerBound);
        if (error && *error == paNoError) {
            Watchdog.Watch(State);
            return MMSYSERR_NOERROR;
        }
        State->Feeding.store(false);
        return error ? FromPortAudio(*error) : MMSYSERR_NODRIVER;
    }
    // The callback stops delivering at once; PortAudio's own stop follows on its thread.
    void Stop() override {
        State->Feeding.store(false);
        Thread.Post([state = State] {
            if (!state->Feeding.load() && state->Stream != nullptr)
                Pa_AbortStream(state->Stream);
        });
    }

  private:
    TBoundedThread &Thread;
    TWatchdog &Watchdog;
    std::shared_ptr<TStreamState> State;
};

struct TInput {
    PaDeviceIndex Index; // PortAudio's number
    std::string Name;    // as shown: fitted to the caps field
    int Channels;        // most input channels
    double Latency;      // PortAudio's high input latency, seconds
};

struct TInputs {
    std::vector<TInput> Devices;          // in PortAudio's order
    PaDeviceIndex Preferred = paNoDevice; // PortAudio's default input
};

class TPortAudioDriver final : public TWaveInDriver {
  public:
    // PortAudio stays initialised until the process ends: terminating it unloads ALSA's
    // plugins and loses what they allocated when loaded.
    TPortAudioDriver() {
        snd_lib_error_set_handler(&IgnoreAlsaError);
        SilenceJack();
        setenv("JACK_NO_START_SERVER", "1", 0); // probing must not launch a sound server
    }

    // PortAudio lists its devices once. A probe that takes longer than a caller waits
    // finishes all the same, and a later call takes its answer.
    UINT ReadDevices() override {
        if (Probed)
            return DeviceCount();
        {
            std::lock_guard guard(Late->Lock);
            if (Late->Inputs) {
                Inputs = *Late->Inputs;
                Probed = true;
                return DeviceCount();
            }
        }
        const auto keep = [late = Late](TInputs inputs) {
            std::lock_guard guard(late->Lock);
            late->Inputs = std::move(inputs);
        };
        if (const auto inputs = Thread.Call<TInputs>(&Probe, AnswerBound, keep)) {
            Inputs = *inputs;
            Probed = true;
        }
        return DeviceCount();
    }

    UINT DeviceCount() override { return static_cast<UINT>(Inputs.Devices.size()); }

    MMRESULT DefaultDevice(UINT &device) override {
        if (!Probed)
            ReadDevices();
        const auto &devices = Inputs.Devices;
        auto found = std::find_if(devices.begin(), devices.end(), [&](const TInput &input) {
            return input.Index == Inputs.Preferred;
        });
        if (found == devices.end())
            return Probed ? MMSYSERR_BADDEVICEID : MMSYSERR_NODRIVER;
        device = static_cast<UINT>(found - devices.begin());
        return MMSYSERR_NOERROR;
    }

    MMRESULT Caps(UINT device, WAVEINCAPSA &caps) override {
        const TInput &input = Inputs.Devices[device];
        input.Name.copy(caps.szPname, sizeof caps.szPname - 1);
        caps.wChannels = static_cast<WORD>(std::min(input.Channels, 0xFFFF));
        return MMSYSERR_NOERROR;
    }

    MMRESULT QueryFormat(UINT device, const WAVEFORMATEX &format) override {
        const PaStreamParameters input = Parameters(device, format);
        const double rate = format.nSamplesPerSec;
        const auto error = Thread.Call<PaError>(
            [input, rate] {
                return WhyRefused(Pa_IsFormatSupported(&input, nullptr, rate), input);
            },
            AnswerBound);
        return error ? FromPortAudio(*error) : MMSYSERR_NODRIVER;
    }

    MMRESULT Open(UINT device, const WAVEFORMATEX &format, std::shared_ptr<TCaptureSink> sink,
                  std::unique_ptr<TWaveInStream> &stream) override {
        auto state = std::make_shared<TStreamState>();
        state->Sink = std::move(sink);
        state->FrameBytes = format.nBlockAlign;
        state->Input = Parameters(device, format);
        state->Rate = format.nSamplesPerSec;
        state->BlockFrames = HeaderBytes / format.nBlockAlign;
        stream = std::make_unique<TPortAudioStream>(Thread, Watchdog, std::move(state));
        return MMSYSERR_NOERROR;
    }

  private:
    static TInputs Probe() {
        TInputs inputs;
        if (Pa_Initialize() != paNoError)
            return inputs;
        inputs.Preferred = Pa_GetDefaultInputDevice();
        std::vector<std::string> names;
        for (PaDeviceIndex i = 0; i < Pa_GetDeviceCount(); ++i) {
            const PaDeviceInfo *info = Pa_GetDeviceInfo(i);
            if (info != nullptr && info->maxInputChannels > 0) {
                inputs.Devices.push_back(
                    {i, info->name, info->maxInputChannels, info->defaultHighInputLatency});
                names.push_back(info->name);
            }
        }
        names = FitDeviceNames(names);
        for (std::size_t i = 0; i < names.size(); ++i)
            inputs.Devices[i].Name = names[i];
        return inputs;
    }

    PaStreamParameters Parameters(UINT device, const WAVEFORMATEX &format) const {
        PaStreamParameters input{};
        input.device = Inputs.Devices[device].Index;
        input.channelCount = format.nChannels;
        input.sampleFormat = format.wBitsPerSample == 8 ? paUInt8 : paInt16;
        // Room for four callbacks of a header each: the device's buffer must not run over
        // while one callback waits for the next.
        const double blocks = 4.0 * HeaderBytes / format.nAvgBytesPerSec;
        input.suggestedLatency = std::max(Inputs.Devices[device].Latency, blocks);
        return input;
    }

    TBoundedThread Thread;      // declared first: the last to go
    TWatchdog Watchdog{Thread}; // reopens dead streams on Thread
    struct TLate {
        std::mutex Lock;
        std::optional<TInputs> Inputs; // a probe's answer that came after its caller left
    };
    TInputs Inputs;                                          // as probed
    bool Probed = false;                                     // PortAudio answered the probe
    std::shared_ptr<TLate> Late = std::make_shared<TLate>(); // shared with late probes
};

} // namespace

TWaveInDriver &PortAudioWaveIn() {
    static TPortAudioDriver driver;
    return driver;
}
