// Heap allocations per block while a key sounds: the engine in the faithful and
// the strict mode, and the per-key measurement beside the strict engine, each on
// a key held for ten seconds (one key over it in the middle), counted by a
// replaced operator new after the key has been written; and what an engine takes.
#include "dsp/DecodingEngine.h"
#include "dsp/measure/KeyMeasure.h"

#include "tests/support/DtmfSynth.h"
#include "tests/support/MemoHost.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<long> Allocations{0}; // calls of operator new since the last reset
std::atomic<long> Bytes{0};       // bytes they asked for

} // namespace

void *operator new(std::size_t size) {
    Allocations.fetch_add(1, std::memory_order_relaxed);
    Bytes.fetch_add(static_cast<long>(size), std::memory_order_relaxed);
    if (void *p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
void operator delete(void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }

namespace {

// Ten seconds of the key 1, with the key 9 sounding over it for 100 ms at 5 s.
std::vector<TBlockSamples> HeldKey() {
    TSignal signal = Key('1', 10.0, {.Amplitude = 4900});
    TSignal over = Pause(5.0);
    Append(over, Key('9', 0.1, {.Amplitude = 11600}));
    Mix(signal, over);
    return ToBlocks(ToPcm(signal));
}

// Blocks of the held key through an engine (and the measurement when measured), the first
// second before counting starts; counts what every further block allocates.
void Held(benchmark::State &state, bool strict, bool measured) {
    const std::vector<TBlockSamples> blocks = HeldKey();
    const std::size_t settled = 47; // one second: the key is written and followed
    TMemoHost host;
    TDecodingEngine engine(host);
    engine.SetStrict(strict);
    TKeyMeasure measure;
    host.Levels.reserve(blocks.size() * 4);
    host.Text.reserve(4096);
    const auto feed = [&](const TBlockSamples &block) {
        engine.ProcessBlock(AsBuffer(block));
        if (measured) {
            benchmark::DoNotOptimize(measure.Feed(block, engine.LastBlock()).size());
        }
    };
    for (std::size_t b = 0; b < settled; ++b) {
        feed(blocks[b]);
    }
    std::size_t next = settled;
    long processed = 0;
    Allocations = 0;
    Bytes = 0;
    for (auto _ : state) {
        feed(blocks[next]);
        ++processed;
        // Round again from the first second on: the tone goes on with a jump of phase.
        next = next + 1 < blocks.size() ? next + 1 : settled;
        if (host.Levels.size() == host.Levels.capacity()) {
            state.PauseTiming();
            host.Levels.clear();
            state.ResumeTiming();
        }
    }
    state.counters["allocs_per_block"] = static_cast<double>(Allocations) / processed;
    state.counters["bytes_per_block"] = static_cast<double>(Bytes) / processed;
    state.SetItemsProcessed(state.iterations());
}

void FaithfulHeldKey(benchmark::State &state) { Held(state, false, false); }
void StrictHeldKey(benchmark::State &state) { Held(state, true, false); }
void StrictHeldKeyMeasured(benchmark::State &state) { Held(state, true, true); }
BENCHMARK(FaithfulHeldKey)->Iterations(2000);
BENCHMARK(StrictHeldKey)->Iterations(2000);
BENCHMARK(StrictHeldKeyMeasured)->Iterations(2000);

// The heap an engine takes when it is made, in faithful mode (strict:0) and with strict mode
// turned on (strict:1): a faithful engine takes nothing of strict mode.
void EngineHeap(benchmark::State &state) {
    TMemoHost host;
    long bytes = 0, processed = 0;
    for (auto _ : state) {
        Bytes = 0;
        {
            TDecodingEngine engine(host);
            engine.SetStrict(state.range(0) != 0);
            benchmark::DoNotOptimize(engine.Strict());
        }
        bytes += Bytes;
        ++processed;
    }
    state.counters["bytes"] = static_cast<double>(bytes) / processed;
}
BENCHMARK(EngineHeap)->ArgName("strict")->Arg(0)->Arg(1)->Iterations(20);

} // namespace
