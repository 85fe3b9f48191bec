// Live recording through the recording control, beside a sound server: blocks
// per second and dropped frames over a long capture, how long a stop takes,
// and how much memory the control and the engine allocate per block.
// Run under tests/support/run-with-pulse.sh; the first argument sets the seconds.
#include "capture/PublicConst.h"
#include "capture/RecordingControl.h"
#include "controls/Cmp_LedDisplay.h"
#include "dsp/DecodingEngine.h"
#include "platform/toolkit/Forms.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;
using namespace std::chrono_literals;

std::atomic<std::uint64_t> Allocations{0}; // every operator new of the UI thread
thread_local bool OnUiThread = false;      // set on the thread that runs the control

// The engine's surroundings with nothing that allocates per block.
struct TQuietHost final : TEngineHost {
    bool AgcChecked() override { return false; }
    void SetLevel(std::int32_t) override {}
    void AppendText(std::string_view) override {}
    void AddLine(std::string_view) override {}
    std::string StampText() override { return {}; }
};

struct TRig final : TMessageTarget {
    TRig() : Window(AllocateWindowHandle(*this)), Control(Window, Engine, Meter) {}
    ~TRig() { ReleaseWindowHandle(Window); }
    void Dispatch(TMessage &message) override {
        if (message.Msg == MM_WIM_DATA)
            ++Blocks;
        const std::uint64_t before = Allocations.load();
        Control.HandleNotification(message);
        InControl += Allocations.load() - before;
    }
    // Dispatches as a free UI thread does, for the given time or until done.
    template <typename TDone> void Pump(std::chrono::milliseconds limit, TDone done) {
        const auto end = TClock::now() + limit;
        while (!done() && TClock::now() < end) {
            Application.ProcessMessages();
            std::this_thread::sleep_for(1ms);
        }
    }

    TQuietHost Host;
    TDecodingEngine Engine{Host};
    TLedDisplay Meter{nullptr};
    HWND Window;
    TRecordingControl Control;
    std::uint64_t Blocks = 0;    // data notifications dispatched
    std::uint64_t InControl = 0; // allocations made inside the control and the engine
};

} // namespace

void *operator new(std::size_t size) {
    if (OnUiThread)
        ++Allocations;
    if (void *p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void operator delete(void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }

int main(int argc, char **argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    OnUiThread = true;
    {
        const std::uint64_t before = Allocations.load();
        std::string probe(static_cast<std::size_t>(argc) + 100, 'x'); // past the short buffer
        if (Allocations.load() != before + 1) {
            std::puts("the allocation counter does not count");
            return 1;
        }
    }
    FillWaveFormat();
    WaveInDeviceIndex = -1;
    TRig rig;

    // Long capture: rate, drops and allocations once blocks flow.
    rig.Control.SwitchRecording(true);
    rig.Pump(10s, [&] { return rig.Blocks > 0; });
    if (rig.Blocks == 0) {
        std::puts("no block arrived: is a sound server running?");
        return 1;
    }
    const std::uint64_t blocks0 = rig.Blocks, dropped0 = WaveInDroppedFrames();
    const std::uint64_t all0 = Allocations.load(), control0 = rig.InControl;
    const auto start = TClock::now();
    rig.Pump(std::chrono::seconds(seconds), [] { return false; });
    const double elapsed = std::chrono::duration<double>(TClock::now() - start).count();
    const double blocks = static_cast<double>(rig.Blocks - blocks0);
    std::printf("capture: %.1f s, %.0f blocks, %.3f blocks/s (nominal 46.875), %llu frames "
                "dropped\n",
                elapsed, blocks, blocks / elapsed,
                static_cast<unsigned long long>(WaveInDroppedFrames() - dropped0));
    std::printf("allocations per block: %.4f in the control and engine, %.4f on the UI thread\n",
                static_cast<double>(rig.InControl - control0) / blocks,
                static_cast<double>(Allocations.load() - all0) / blocks);
    rig.Control.SwitchRecording(false);

    // Stops: from SwitchRecording(false) until Recording is false, each after a short recording.
    std::vector<double> stops;
    for (int i = 0; i < 20; ++i) {
        rig.Control.SwitchRecording(true);
        const std::uint64_t from = rig.Blocks;
        rig.Pump(5s, [&] { return rig.Control.Recording() && rig.Blocks >= from + 10; });
        const auto t0 = TClock::now();
        rig.Control.SwitchRecording(false);
        const auto t1 = TClock::now();
        if (rig.Control.Recording())
            std::puts("a stop ran out of its wait");
        stops.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    std::sort(stops.begin(), stops.end());
    std::printf("stop: median %.2f ms, worst %.2f ms of %zu\n", (stops[9] + stops[10]) / 2,
                stops.back(), stops.size());
    return 0;
}
