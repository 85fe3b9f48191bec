// The wave-in driver on PortAudio: the devices are PortAudio's input devices
// in PortAudio's order, and PortAudio's callback thread is the capture thread.
// Every other PortAudio call runs on a thread of its own and is waited for
// with a bound: a sound server that stops answering must not hang the caller.
#include "platform/wavein/WaveInDriver.h"

#include <alsa/asoundlib.h>
#include <dlfcn.h>
#include <portaudio.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr auto InitialiseBound = 10s; // probing every device of every host API
constexpr auto AnswerBound = 3s;      // a format query, an open or a start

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

// The thread that makes PortAudio's calls, one at a time in the order asked. Its state
// lives on the heap so that a thread stuck in a call may outlive the driver at exit.
class TPortAudioThread {
  public:
    TPortAudioThread() : State(std::make_shared<TState>()) {
        std::thread([state = State] { Run(*state); }).detach();
    }
    ~TPortAudioThread() {
        std::unique_lock lock(State->Lock);
        State->Quit = true;
        State->Wake.notify_all();
        State->Wake.wait_for(lock, 1s, [this] { return State->Finished; });
    }

    // Queues a call whose result nobody waits for.
    void Post(std::function<void()> job) {
        std::lock_guard guard(State->Lock);
        State->Jobs.push_back(std::move(job));
        State->Wake.notify_all();
    }

    // Makes a call and waits at most bound for its result; none when it did not come in
    // time, or an earlier call is still overdue. A late call's job must clean up after itself.
    template <typename T>
    std::optional<T> Call(std::function<T()> job, std::chrono::milliseconds bound) {
        {
            std::lock_guard guard(State->Lock);
            if (State->Overdue > 0)
                return std::nullopt;
        }
        struct TReply {
            std::optional<T> Value;
            bool Abandoned = false;
        };
        auto reply = std::make_shared<TReply>();
        auto state = State;
        Post([state, reply, job = std::move(job)] {
            T value = job();
            std::lock_guard guard(state->Lock);
            if (reply->Abandoned)
                --state->Overdue;
            else
                reply->Value = value;
            state->Wake.notify_all();
        });
        std::unique_lock lock(State->Lock);
        if (!State->Wake.wait_for(lock, bound, [&] { return reply->Value.has_value(); })) {
            reply->Abandoned = true;
            ++State->Overdue;
            return std::nullopt;
        }
        return reply->Value;
    }

  private:
    struct TState {
        std::mutex Lock;
        std::condition_variable Wake;           // a job, a reply, quitting or finishing
        std::deque<std::function<void()>> Jobs; // oldest first
        int Overdue = 0;                        // calls given up on that still run
        bool Quit = false;                      // finish the queue, then end
        bool Finished = false;                  // the thread has ended
    };

    static void Run(TState &state) {
        std::unique_lock lock(state.Lock);
        for (;;) {
            state.Wake.wait(lock, [&] { return state.Quit || !state.Jobs.empty(); });
            if (state.Jobs.empty())
                break;
            std::function<void()> job = std::move(state.Jobs.front());
            state.Jobs.pop_front();
            lock.unlock();
            job();
            lock.lock();
        }
        state.Finished = true;
        state.Wake.notify_all();
    }

    std::shared_ptr<TState> State;
};

// What the capture callback works with. Shared with the queued calls, so that it lives
// until PortAudio has closed the stream, even after the handle that opened it is gone.
struct TStreamState {
    std::mutex Gate;              // held while the sink is fed
    bool Feeding = false;         // the sink wants audio
    bool Closed = false;          // the sink is gone for good
    TCaptureSink *Sink = nullptr; // where captured audio goes
    std::size_t FrameBytes = 0;   // bytes per frame of the open format
    PaStreamParameters Input{};   // device and format to capture
    double Rate = 0;              // frames per second
    PaStream *Stream = nullptr;   // opened by the first start, on PortAudio's thread

    void SetFeeding(bool on) {
        std::lock_guard guard(Gate);
        Feeding = on && !Closed;
    }

    static int Callback(const void *input, void *, unsigned long frames,
                        const PaStreamCallbackTimeInfo *, PaStreamCallbackFlags, void *self) {
        auto &state = *static_cast<TStreamState *>(self);
        std::lock_guard guard(state.Gate);
        if (state.Feeding && input != nullptr)
            state.Sink->Deliver(static_cast<const std::byte *>(input), frames * state.FrameBytes);
        return paContinue;
    }
};

// A handle's stream. The device is opened only when capture first starts: a handle that
// is never started (the caller's second one) must not hold a device that allows one user.
class TPortAudioStream final : public TWaveInStream {
  public:
    TPortAudioStream(TPortAudioThread &thread, std::shared_ptr<TStreamState> state)
        : Thread(thread), State(std::move(state)) {}
    ~TPortAudioStream() override {
        {
            std::lock_guard guard(State->Gate);
            State->Feeding = false;
            State->Closed = true;
        }
        Thread.Post([state = State] {
            if (state->Stream != nullptr)
                Pa_CloseStream(state->Stream);
        });
    }
    MMRESULT Start() override {
        const auto error = Thread.Call<PaError>(
            [state = State] {
                if (state->Stream == nullptr) {
                    const PaError e = Pa_OpenStream(&state->Stream, &state->Input, nullptr,
                                                    state->Rate, paFramesPerBufferUnspecified,
                                                    paNoFlag, &TStreamState::Callback, state.get());
                    if (e != paNoError) {
                        state->Stream = nullptr;
                        return e;
                    }
                }
                state->SetFeeding(true);
                const PaError e = Pa_StartStream(state->Stream);
                if (e != paNoError && e != paStreamIsNotStopped)
                    state->SetFeeding(false);
                return e;
            },
            AnswerBound);
        if (!error)
            return MMSYSERR_NODRIVER;
        return *error == paStreamIsNotStopped ? MMSYSERR_NOERROR : FromPortAudio(*error);
    }
    // The gate closes at once; PortAudio's own stop follows on its thread.
    void Stop() override {
        State->SetFeeding(false);
        Thread.Post([state = State] {
            if (state->Stream != nullptr)
                Pa_AbortStream(state->Stream); // never drain: a stalled source never drains
            state->SetFeeding(false);
        });
    }

  private:
    TPortAudioThread &Thread;
    std::shared_ptr<TStreamState> State;
};

struct TInput {
    PaDeviceIndex Index; // PortAudio's number
    std::string Name;    // PortAudio's name
    int Channels;        // most input channels
    double Latency;      // PortAudio's low input latency, seconds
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
        const auto inputs = Thread.Call<TInputs>(&Probe, InitialiseBound);
        if (inputs)
            Inputs = *inputs;
    }

    UINT DeviceCount() override { return static_cast<UINT>(Inputs.Devices.size()); }

    MMRESULT DefaultDevice(UINT &device) override {
        const auto &devices = Inputs.Devices;
        auto found = std::find_if(devices.begin(), devices.end(), [&](const TInput &input) {
            return input.Index == Inputs.Preferred;
        });
        if (found == devices.end())
            return MMSYSERR_BADDEVICEID;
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
            [input, rate] { return Pa_IsFormatSupported(&input, nullptr, rate); }, AnswerBound);
        return error ? FromPortAudio(*error) : MMSYSERR_NODRIVER;
    }

    MMRESULT Open(UINT device, const WAVEFORMATEX &format, TCaptureSink &sink,
                  std::unique_ptr<TWaveInStream> &stream) override {
        auto state = std::make_shared<TStreamState>();
        state->Sink = &sink;
        state->FrameBytes = format.nBlockAlign;
        state->Input = Parameters(device, format);
        state->Rate = format.nSamplesPerSec;
        stream = std::make_unique<TPortAudioStream>(Thread, std::move(state));
        return MMSYSERR_NOERROR;
    }

  private:
    static TInputs Probe() {
        TInputs inputs;
        if (Pa_Initialize() != paNoError)
            return inputs;
        inputs.Preferred = Pa_GetDefaultInputDevice();
        for (PaDeviceIndex i = 0; i < Pa_GetDeviceCount(); ++i) {
            const PaDeviceInfo *info = Pa_GetDeviceInfo(i);
            if (info != nullptr && info->maxInputChannels > 0)
                inputs.Devices.push_back(
                    {i, info->name, info->maxInputChannels, info->defaultLowInputLatency});
        }
        return inputs;
    }

    PaStreamParameters Parameters(UINT device, const WAVEFORMATEX &format) const {
        PaStreamParameters input{};
        input.device = Inputs.Devices[device].Index;
        input.channelCount = format.nChannels;
        input.sampleFormat = format.wBitsPerSample == 8 ? paUInt8 : paInt16;
        input.suggestedLatency = Inputs.Devices[device].Latency;
        return input;
    }

    TPortAudioThread Thread; // declared first: the last to go
    TInputs Inputs;          // as probed at start-up
};

} // namespace

TWaveInDriver &WaveInDriver() {
    static TPortAudioDriver driver;
    return driver;
}
