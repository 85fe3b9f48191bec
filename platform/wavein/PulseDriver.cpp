// The wave-in driver on the desktop's sound server through libpulse (PulseAudio,
// or PipeWire's pulse service): every capture source by its description, the
// server's default source first. libpulse's own thread runs the streams and
// only copies into the handles' rings; every call waits for the server with a
// bound, and a keeper reconnects to the server and reopens lost sources.
#include "platform/wavein/DeviceNames.h"
#include "platform/wavein/Drivers.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

constexpr auto AnswerBound = 400ms; // what a caller waits for the server at most
constexpr auto RetryEvery = 1s;     // how often a lost server or source is tried again
constexpr auto KeepEvery = 100ms;   // how often the keeper looks
constexpr auto Silence = 3s;   // a busy server may pause for a second or two; longer, it is lost
constexpr auto FirstRead = 4s; // a server may take this long to feed a new stream
constexpr std::uint32_t HeaderBytes = 2048; // the callers' header size: one read fills one

MMRESULT FromPulse(int error) {
    switch (error) {
    case PA_OK:
        return MMSYSERR_NOERROR;
    case PA_ERR_NOENTITY:
    case PA_ERR_KILLED:
        return MMSYSERR_BADDEVICEID;
    case PA_ERR_BUSY:
        return MMSYSERR_ALLOCATED;
    case PA_ERR_NOTSUPPORTED:
        return WAVERR_BADFORMAT;
    case PA_ERR_NODATA:
    case PA_ERR_INTERNAL:
    case PA_ERR_INVALID:
        return MMSYSERR_ERROR;
    default: // refused, terminated, timed out, no server, access denied
        return MMSYSERR_NODRIVER;
    }
}

pa_sample_spec SampleSpec(const WAVEFORMATEX &format) {
    pa_sample_spec spec{};
    spec.format = format.wBitsPerSample == 8 ? PA_SAMPLE_U8 : PA_SAMPLE_S16LE;
    spec.rate = format.nSamplesPerSec;
    spec.channels = static_cast<std::uint8_t>(std::min<unsigned>(format.nChannels, 255));
    return spec;
}

struct TSource {
    std::string Name;        // the server's name for it, stable across restarts
    std::string Description; // what the desktop shows
    std::string Shown;       // the description fitted to the caps field
    int Channels = 0;        // channels it captures
};

// Taken inside the loop's lock by our calls and by the answers to them (which may come
// within a call, hence recursive): libpulse's own lock is out of sight of the thread
// checker, which does not look into that library.
std::recursive_mutex Ours;

// The main loop thread, its lock, and the one connection to the server.
class TServer {
  public:
    TServer() : Loop(pa_threaded_mainloop_new()) { pa_threaded_mainloop_start(Loop); }
    // The loop lives until the process ends: streams of closed handles may still be closing.

    // Runs body under the loop's lock, and Ours.
    template <typename TBody> auto Locked(TBody body) {
        pa_threaded_mainloop_lock(Loop);
        struct TUnlock {
            pa_threaded_mainloop *Loop;
            ~TUnlock() { pa_threaded_mainloop_unlock(Loop); }
        } unlock{Loop};
        std::lock_guard guard(Ours);
        return body();
    }

    // Waits until done() holds, asked under the lock, or the deadline passes.
    bool WaitFor(const std::function<bool()> &done, TClock::time_point deadline) {
        for (;;) {
            if (Locked(done))
                return true;
            if (TClock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(2ms);
        }
    }

    // The connection's state; a dead one is replaced, at most once a second. Lock held.
    pa_context_state_t Connect() {
        const pa_context_state_t state =
            Context != nullptr ? pa_context_get_state(Context) : PA_CONTEXT_FAILED;
        if (PA_CONTEXT_IS_GOOD(state) || TClock::now() - LastConnect < RetryEvery)
            return state;
        LastConnect = TClock::now();
        if (Context != nullptr) {
            pa_context_disconnect(Context);
            pa_context_unref(Context);
        }
        Context = pa_context_new(pa_threaded_mainloop_get_api(Loop), "Ombrel");
        if (Context == nullptr ||
            pa_context_connect(Context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            return PA_CONTEXT_FAILED;
        return pa_context_get_state(Context);
    }
    // Connects if needed and waits for the server until the deadline; the result says why not.
    MMRESULT Ready(TClock::time_point deadline) {
        Locked([this] {
            if (Context == nullptr || !PA_CONTEXT_IS_GOOD(pa_context_get_state(Context)))
                LastConnect = {}; // a caller asking may try at once
            return Connect();
        });
        pa_context_state_t state = PA_CONTEXT_UNCONNECTED;
        WaitFor(
            [&] {
                state = Context != nullptr ? pa_context_get_state(Context) : PA_CONTEXT_FAILED;
                return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
            },
            deadline);
        return state == PA_CONTEXT_READY ? MMSYSERR_NOERROR : MMSYSERR_NODRIVER;
    }
    // Whether the last attempt found no server at all, rather than a slow one. Lock held.
    bool Absent() {
        return Context == nullptr || pa_context_get_state(Context) == PA_CONTEXT_FAILED;
    }
    // Runs an operation started by start(context) until it completes or the deadline passes;
    // cancels it when late, so that its callback never runs afterwards. True when it completed.
    bool Run(const std::function<pa_operation *(pa_context *)> &start,
             TClock::time_point deadline) {
        pa_operation *operation = Locked([&] { return Context ? start(Context) : nullptr; });
        if (operation == nullptr)
            return false;
        WaitFor([&] { return pa_operation_get_state(operation) != PA_OPERATION_RUNNING; },
                deadline);
        // Done, not cancelled by a connection that died meanwhile.
        return Locked([&] {
            const bool done = pa_operation_get_state(operation) == PA_OPERATION_DONE;
            if (pa_operation_get_state(operation) == PA_OPERATION_RUNNING)
                pa_operation_cancel(operation);
            pa_operation_unref(operation);
            return done;
        });
    }

    pa_threaded_mainloop *Loop;       // libpulse's thread
    pa_context *Context = nullptr;    // the connection, under the lock
    TClock::time_point LastConnect{}; // when a connection was last begun
};

// What the stream callbacks and the keeper share with a handle's stream. It lives until
// the stream is disconnected, even after the handle that opened it is gone.
struct TStreamState {
    TServer &Server;
    std::shared_ptr<TCaptureSink> Sink;      // the handle's ring
    std::string Source;                      // the source's name
    pa_sample_spec Spec{};                   // the format to capture
    pa_stream *Stream = nullptr;             // under the lock
    std::atomic<bool> Published{false};      // the fields above are set: callbacks may read them
    std::atomic<bool> Wanted{false};         // the handle is started
    std::atomic<std::uint64_t> Beats{0};     // reads so far
    std::atomic<std::uint64_t> Callbacks{0}; // callbacks ended so far
    TClock::time_point LastAttempt{};        // when a reconnection was last begun (keeper)
    std::uint64_t SeenBeats = 0;             // reads at the keeper's last look
    TClock::time_point LastBeat{};           // when they last moved
    bool Flowing = false;                    // reads came since the stream was last connected

    explicit TStreamState(TServer &server) : Server(server) {}
    // Every callback ended before the stream was dropped, under the loop's lock; the count
    // they leave shows that order to the thread checker, which cannot see that lock.
    ~TStreamState() { Callbacks.load(std::memory_order_acquire); }

    // Runs on libpulse's thread, which is no real-time callback: copies, counts, and moves the
    // audio on into the handle's headers itself, so that no other thread has to wake for it.
    static void Read(pa_stream *stream, std::size_t, void *self) {
        auto &state = *static_cast<TStreamState *>(self);
        if (!state.Published.load(std::memory_order_acquire))
            return;
        state.Beats.fetch_add(1, std::memory_order_relaxed);
        state.Sink->SetLive(true); // audio came: the source is there
        const void *data = nullptr;
        std::size_t bytes = 0;
        while (pa_stream_peek(stream, &data, &bytes) == 0 && bytes > 0) {
            if (state.Wanted.load(std::memory_order_acquire)) {
                if (data != nullptr)
                    state.Sink->Deliver(static_cast<const std::byte *>(data), bytes);
                else // a hole: the server lost this much
                    state.Sink->Overflowed(bytes / pa_frame_size(&state.Spec));
            }
            pa_stream_drop(stream);
        }
        if (state.Wanted.load(std::memory_order_acquire))
            state.Sink->Flush();
        state.Callbacks.fetch_add(1, std::memory_order_release);
    }
    static void Overflow(pa_stream *, void *self) {
        auto &state = *static_cast<TStreamState *>(self);
        if (!state.Published.load(std::memory_order_acquire))
            return;
        // How much the server threw away is not told; one header's worth is counted.
        state.Sink->Overflowed(HeaderBytes / pa_frame_size(&state.Spec));
        state.Callbacks.fetch_add(1, std::memory_order_release);
    }
    static void Changed(pa_stream *stream, void *self) {
        auto &state = *static_cast<TStreamState *>(self);
        if (!state.Published.load(std::memory_order_acquire))
            return;
        // Live again only once audio comes (Read): a server may take a while to feed a new
        // stream, and until then the handle keeps time with silence.
        if (!PA_STREAM_IS_GOOD(pa_stream_get_state(stream)))
            state.Sink->SetLive(false);
        state.Callbacks.fetch_add(1, std::memory_order_release);
    }

    // Begins recording from the source; lock held. False when the server is not there.
    bool Connect() {
        Drop();
        SeenBeats = Beats.load();
        LastBeat = TClock::now();
        Flowing = false;
        if (Server.Context == nullptr || pa_context_get_state(Server.Context) != PA_CONTEXT_READY)
            return false;
        Stream = pa_stream_new(Server.Context, "Ombrel capture", &Spec, nullptr);
        if (Stream == nullptr)
            return false;
        pa_stream_set_read_callback(Stream, &Read, this);
        pa_stream_set_overflow_callback(Stream, &Overflow, this);
        pa_stream_set_state_callback(Stream, &Changed, this);
        pa_buffer_attr attr{};
        attr.maxlength = static_cast<std::uint32_t>(-1);
        attr.fragsize = HeaderBytes;
        // Never moved elsewhere: a source that goes away ends the stream, which is then
        // reopened on the same source when it returns.
        const auto flags =
            static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);
        if (pa_stream_connect_record(Stream, Source.c_str(), &attr, flags) < 0) {
            Drop();
            return false;
        }
        return true;
    }
    // Ends the stream; lock held. No callback runs afterwards.
    void Drop() {
        if (Stream == nullptr)
            return;
        pa_stream_set_read_callback(Stream, nullptr, nullptr);
        pa_stream_set_overflow_callback(Stream, nullptr, nullptr);
        pa_stream_set_state_callback(Stream, nullptr, nullptr);
        pa_stream_disconnect(Stream);
        pa_stream_unref(Stream);
        Stream = nullptr;
    }
    pa_stream_state_t StreamState() const {
        return Stream != nullptr ? pa_stream_get_state(Stream) : PA_STREAM_FAILED;
    }
};

// Reconnects to the server and reopens the started streams that lost their source.
class TKeeper {
  public:
    explicit TKeeper(TServer &server) : Server(server) {}
    ~TKeeper() {
        {
            std::lock_guard guard(Lock);
            Quit = true;
        }
        Wake.notify_all();
        if (Worker.joinable())
            Worker.join();
    }
    void Keep(const std::shared_ptr<TStreamState> &state) {
        std::lock_guard guard(Lock);
        if (!Worker.joinable())
            Worker = std::thread([this] { Loop(); });
        std::erase_if(Streams, [](const std::weak_ptr<TStreamState> &w) { return w.expired(); });
        Streams.push_back(state);
    }

  private:
    void Loop() {
        std::unique_lock lock(Lock);
        while (!Wake.wait_for(lock, KeepEvery, [this] { return Quit; })) {
            std::vector<std::shared_ptr<TStreamState>> streams;
            for (const auto &w : Streams) {
                if (auto state = w.lock())
                    streams.push_back(state);
            }
            lock.unlock();
            const auto now = TClock::now();
            Server.Locked([&] {
                for (const auto &state : streams)
                    Look(*state, now);
                return 0;
            });
            lock.lock();
        }
    }

    // Lock of the loop held.
    void Look(TStreamState &state, TClock::time_point now) {
        const std::uint64_t beats = state.Beats.load();
        if (!state.Wanted.load() || beats != state.SeenBeats) {
            state.Flowing = state.Flowing || (state.Wanted.load() && beats != state.SeenBeats);
            state.SeenBeats = beats;
            state.LastBeat = now;
            return;
        }
        const bool ended = !PA_STREAM_IS_GOOD(state.StreamState());
        if (!ended && now - state.LastBeat < (state.Flowing ? Silence : FirstRead))
            return;
        // Gone, or silent: a frozen server keeps the stream but sends nothing.
        state.Sink->SetLive(false);
        // Connect() itself begins a new connection at most once a second.
        if (!ended || Server.Connect() != PA_CONTEXT_READY || now - state.LastAttempt < RetryEvery)
            return;
        state.LastAttempt = now;
        state.Connect();
    }

    TServer &Server;
    std::mutex Lock;
    std::condition_variable Wake;
    std::vector<std::weak_ptr<TStreamState>> Streams; // started at least once
    bool Quit = false;
    std::thread Worker;
};

class TPulseStream final : public TWaveInStream {
  public:
    TPulseStream(TKeeper &keeper, std::shared_ptr<TStreamState> state)
        : Keeper(keeper), State(std::move(state)) {}
    ~TPulseStream() override {
        State->Wanted.store(false);
        State->Server.Locked([this] {
            State->Drop();
            return 0;
        });
    }
    MMRESULT Start() override {
        if (State->Wanted.load())
            return MMSYSERR_NOERROR;
        const auto deadline = TClock::now() + AnswerBound;
        if (MMRESULT result = State->Server.Ready(deadline))
            return result;
        if (!State->Server.Locked([this] { return State->Connect(); }))
            return MMSYSERR_NODRIVER;
        pa_stream_state_t now = PA_STREAM_UNCONNECTED;
        State->Server.WaitFor(
            [&] {
                now = State->StreamState();
                return now == PA_STREAM_READY || !PA_STREAM_IS_GOOD(now);
            },
            deadline);
        if (now != PA_STREAM_READY) {
            const int error = State->Server.Locked([this] {
                const int e = pa_context_errno(State->Server.Context);
                State->Drop();
                return e;
            });
            return now == PA_STREAM_CREATING ? MMSYSERR_NODRIVER : FromPulse(error);
        }
        State->Wanted.store(true);
        Keeper.Keep(State);
        return MMSYSERR_NOERROR;
    }
    void Stop() override {
        State->Wanted.store(false);
        State->Server.Locked([this] {
            State->Drop();
            return 0;
        });
    }
    bool FlushesItself() const override { return true; }

  private:
    TKeeper &Keeper;
    std::shared_ptr<TStreamState> State;
};

class TPulseDriver final : public TWaveInDriver {
  public:
    UINT ReadDevices() override {
        const auto deadline = TClock::now() + AnswerBound;
        if (Server.Ready(deadline) != MMSYSERR_NOERROR) {
            // No server at all empties the list; one that is there but slow keeps it.
            Absent = Server.Locked([this] { return Server.Absent(); });
            if (Absent)
                Sources.clear();
            Listed = Listed || Absent;
            return DeviceCount();
        }
        struct TListing {
            std::string Preferred;        // the default source's name
            std::vector<TSource> Sources; // in the server's order
        } listing;
        auto serverInfo = [](pa_context *, const pa_server_info *info, void *out) {
            auto &l = *static_cast<TListing *>(out);
            std::lock_guard guard(Ours);
            if (info != nullptr && info->default_source_name != nullptr)
                l.Preferred = info->default_source_name;
        };
        auto sourceInfo = [](pa_context *, const pa_source_info *info, int eol, void *out) {
            auto &l = *static_cast<TListing *>(out);
            std::lock_guard guard(Ours);
            if (eol == 0 && info != nullptr)
                l.Sources.push_back({info->name,
                                     info->description ? info->description : info->name,
                                     {},
                                     info->sample_spec.channels});
        };
        const auto list = [&](auto start) { return Server.Run(start, deadline); };
        if (!list([&](pa_context *c) {
                return pa_context_get_server_info(c, serverInfo, &listing);
            }) ||
            !list([&](pa_context *c) {
                return pa_context_get_source_info_list(c, sourceInfo, &listing);
            }))
            return DeviceCount();
        std::vector<TSource> sources;
        std::string preferred;
        Server.Locked([&] {
            sources = std::move(listing.Sources);
            preferred = std::move(listing.Preferred);
            return 0;
        });
        std::stable_partition(sources.begin(), sources.end(),
                              [&](const TSource &s) { return s.Name == preferred; });
        std::vector<std::string> descriptions;
        for (const TSource &s : sources)
            descriptions.push_back(s.Description);
        const std::vector<std::string> shown = FitDeviceNames(descriptions);
        for (std::size_t i = 0; i < sources.size(); ++i)
            sources[i].Shown = shown[i];
        Sources = std::move(sources);
        Absent = false;
        Listed = true;
        return DeviceCount();
    }

    UINT DeviceCount() override { return static_cast<UINT>(Sources.size()); }

    MMRESULT DefaultDevice(UINT &device) override {
        if (!Listed)
            ReadDevices();
        if (Sources.empty())
            return Listed && !Absent ? MMSYSERR_BADDEVICEID : MMSYSERR_NODRIVER;
        device = 0;
        return MMSYSERR_NOERROR;
    }

    MMRESULT Caps(UINT device, WAVEINCAPSA &caps) override {
        const TSource &source = Sources[device];
        source.Shown.copy(caps.szPname, sizeof caps.szPname - 1);
        caps.wChannels = static_cast<WORD>(source.Channels);
        return MMSYSERR_NOERROR;
    }

    // The server converts any PCM format it knows; the question is whether the source is
    // still there and the server answers.
    MMRESULT QueryFormat(UINT device, const WAVEFORMATEX &format) override {
        const pa_sample_spec spec = SampleSpec(format);
        if (!pa_sample_spec_valid(&spec))
            return WAVERR_BADFORMAT;
        const auto deadline = TClock::now() + AnswerBound;
        if (MMRESULT result = Server.Ready(deadline))
            return result;
        struct TFound {
            bool Exists = false; // the server knows the source
        } found;
        auto sourceInfo = [](pa_context *, const pa_source_info *info, int eol, void *out) {
            auto &f = *static_cast<TFound *>(out);
            std::lock_guard guard(Ours);
            if (eol == 0 && info != nullptr)
                f.Exists = true;
        };
        const std::string &name = Sources[device].Name;
        if (!Server.Run(
                [&](pa_context *c) {
                    return pa_context_get_source_info_by_name(c, name.c_str(), sourceInfo, &found);
                },
                deadline))
            return MMSYSERR_NODRIVER;
        return Server.Locked([&] { return found.Exists; }) ? MMSYSERR_NOERROR
                                                           : MMSYSERR_BADDEVICEID;
    }

    MMRESULT Open(UINT device, const WAVEFORMATEX &format, std::shared_ptr<TCaptureSink> sink,
                  std::unique_ptr<TWaveInStream> &stream) override {
        auto state = std::make_shared<TStreamState>(Server);
        state->Sink = std::move(sink);
        state->Source = Sources[device].Name;
        state->Spec = SampleSpec(format);
        state->Published.store(true, std::memory_order_release);
        stream = std::make_unique<TPulseStream>(Keeper, std::move(state));
        return MMSYSERR_NOERROR;
    }

    bool ServerAbsent() const { return Absent; }

  private:
    TServer Server;               // declared first: the last to go
    TKeeper Keeper{Server};       // reopens lost streams
    std::vector<TSource> Sources; // as last listed, the default first
    bool Listed = false;          // a listing found the server, or found none
    bool Absent = false;          // the last listing found no server at all
};

TPulseDriver &Pulse() {
    static TPulseDriver driver;
    return driver;
}

} // namespace

TWaveInDriver &PulseWaveIn() { return Pulse(); }

bool PulseServerAbsent() { return Pulse().ServerAbsent(); }
