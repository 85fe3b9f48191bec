// What the wave-in layer itself costs per block, without a sound device:
// one block handed in by the scripted driver fills a header and posts its
// notification, which is dispatched and the header queued again.
#include "platform/wavein/ScriptedDriver.h"

#include <benchmark/benchmark.h>

#include <array>
#include <vector>

namespace {

constexpr WAVEFORMATEX Mono48k16{WAVE_FORMAT_PCM, 1, 48000, 96000, 2, 16, 0};

class TRequeue final : public TMessageTarget {
  public:
    void Dispatch(TMessage &message) override {
        if (message.Msg != MM_WIM_DATA)
            return;
        ++Blocks;
        waveInAddBuffer(Handle, reinterpret_cast<WAVEHDR *>(message.LParam), sizeof(WAVEHDR));
    }
    HWAVEIN Handle = nullptr;
    std::int64_t Blocks = 0; // headers returned
};

// Blocks of state.range(0) frames against headers of 1024 frames.
void BM_BlockThroughTheLayer(benchmark::State &state) {
    ScriptedWaveIn().Reset();
    ScriptedWaveIn().SetDevices({{"Bench"}});
    TRequeue target;
    const HWND window = AllocateWindowHandle(target);
    waveInOpen(&target.Handle, 0, &Mono48k16, window, 0, CALLBACK_WINDOW);
    std::array<WAVEHDR, 4> headers{};
    std::array<std::array<char, 2048>, 4> buffers{};
    for (std::size_t i = 0; i < headers.size(); ++i) {
        headers[i].lpData = buffers[i].data();
        headers[i].dwBufferLength = 2048;
        waveInPrepareHeader(target.Handle, &headers[i], sizeof(WAVEHDR));
        waveInAddBuffer(target.Handle, &headers[i], sizeof(WAVEHDR));
    }
    waveInStart(target.Handle);
    const std::vector<std::int16_t> block(static_cast<std::size_t>(state.range(0)), 1);
    for (auto _ : state) {
        ScriptedWaveIn().Feed(0, std::as_bytes(std::span(block)));
        DispatchPostedMessages();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["blocks"] = static_cast<double>(target.Blocks);
    waveInReset(target.Handle);
    waveInClose(target.Handle);
    DispatchPostedMessages();
    ReleaseWindowHandle(window);
}
BENCHMARK(BM_BlockThroughTheLayer)->Arg(1024)->Arg(256);

} // namespace

BENCHMARK_MAIN();
