// What strict mode adds to the engine: the whole chain over a realistic mix of
// dialling, music, noise and silence with strict mode off and on (one block is
// 21.3 ms of audio); the guard and the frequency check alone, per call and
// averaged over every block of the mix.
#include "dsp/DecodingEngine.h"
#include "dsp/ToneDetector.h"
#include "dsp/strict/FrequencyCheck.h"
#include "dsp/strict/SpectrumCheck.h"

#include "tests/support/DtmfSynth.h"
#include "tests/support/MemoHost.h"

#include "bench/dsp/ChainLoop.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

namespace {

// A melody of four-note chords, each note with two overtones, half a second per chord.
TSignal Music(double seconds) {
    TSignal music;
    const int roots[] = {0, 5, 7, 3, 8, 10, 2, 5};
    const int chord[] = {0, 4, 7, 12};
    for (int step = 0; step * 0.5 < seconds; ++step) {
        TSignal bar;
        for (const int interval : chord) {
            const double hz = 440.0 * std::pow(2.0, (roots[step % 8] + interval) / 12.0);
            for (int overtone = 1; overtone <= 3; ++overtone) {
                Mix(bar, Tone(hz * overtone, 2500.0 / overtone, 0.5, step + overtone));
            }
        }
        Append(music, bar);
    }
    return music;
}

// Twenty seconds as a receiver might deliver them: two dialled numbers, music on hold, line
// noise and silence.
std::vector<TBlockSamples> RealisticMix() {
    TSignal signal = KeySequence("0612345789", 0.08, 0.08);
    Append(signal, Music(8.0));
    Append(signal, KeySequence("#4471*209D", 0.08, 0.08));
    TSignal noise = Pause(4.0);
    AddWhiteNoise(noise, 200, 11);
    Append(signal, noise);
    Append(signal, Pause(20.0 - static_cast<double>(signal.size()) / SynthRate));
    return ToBlocks(ToPcm(signal));
}

void ChainOverRealisticMix(benchmark::State &state) {
    RunChain(state, RealisticMix(), false, state.range(0) != 0);
}
BENCHMARK(ChainOverRealisticMix)->ArgName("strict")->Arg(0)->Arg(1);

// Nothing but dialling, a key every 80 ms: the most work strict mode's key confirmation can get.
void ChainOverDialling(benchmark::State &state) {
    const std::vector<TBlockSamples> blocks =
        ToBlocks(ToPcm(KeySequence("0612345789#4471*209DABC", 0.04, 0.04)));
    RunChain(state, blocks, false, state.range(0) != 0);
}
BENCHMARK(ChainOverDialling)->ArgName("strict")->Arg(0)->Arg(1);

// The windows of the mix (1024 samples every 512) in which the detector finds a key, as strict
// mode's checks receive them: the window two hops before and the processed window, the key.
struct TWindowCall {
    std::array<std::int16_t, CheckedSamples> Samples; // the window before, then the window
    char Key;
    TBlockToneSums Sums;
    bool Checked; // the frequency check runs: the guard passed and the key would be written
    // The window itself.
    std::span<const std::int16_t> Window() const { return std::span(Samples).last<BlockSamples>(); }
};

std::vector<TWindowCall> WindowCalls(const std::vector<TBlockSamples> &blocks) {
    // A faithful engine fed the windows as blocks processes each as strict mode does and
    // analyses it one feed later.
    TPcm pcm;
    for (const TBlockSamples &block : blocks) {
        pcm.insert(pcm.end(), block.begin(), block.end());
    }
    TMemoHost host;
    TDecodingEngine engine(host);
    std::vector<TWindowCall> calls;
    TBlockSamples before{}, twoBefore{};
    char candidate = '\0';
    bool repeated = false;
    for (std::size_t start = 0; start + BlockSamples <= pcm.size(); start += BlockSamples / 2) {
        TBlockSamples window;
        std::copy_n(pcm.begin() + static_cast<std::ptrdiff_t>(start), BlockSamples, window.begin());
        engine.ProcessBlock(AsBuffer(window));
        char key = engine.LastBlock().Detected;
        if (IsKeyCharacter(key)) {
            const TBlockToneSums &sums = engine.LastToneSums();
            const bool rejected = SpectrumCheckRejects(engine.PreviousSamples(), key, sums);
            const bool checked = !rejected && key == candidate && !repeated;
            TWindowCall call{{}, key, sums, checked};
            std::copy(twoBefore.begin(), twoBefore.end(), call.Samples.begin());
            std::copy(engine.PreviousSamples().begin(), engine.PreviousSamples().end(),
                      call.Samples.begin() + BlockSamples);
            calls.push_back(call);
            key = rejected ? ' ' : key;
        }
        repeated = IsKeyCharacter(key) && key == candidate;
        candidate = key;
        twoBefore = before;
        before = engine.PreviousSamples();
    }
    return calls;
}

// The guard's share of strict mode, averaged over every block of the mix, keys or not.
void GuardPerBlockOverRealisticMix(benchmark::State &state) {
    const std::vector<TBlockSamples> blocks = RealisticMix();
    const std::vector<TWindowCall> calls = WindowCalls(blocks);
    for (auto _ : state) {
        for (const TWindowCall &c : calls) {
            benchmark::DoNotOptimize(SpectrumCheckRejects(c.Window(), c.Key, c.Sums));
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(blocks.size()));
    state.counters["ns_per_block"] = benchmark::Counter(
        static_cast<double>(state.iterations() * static_cast<std::int64_t>(blocks.size())),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["key_windows_per_block"] =
        static_cast<double>(calls.size()) / static_cast<double>(blocks.size());
}
BENCHMARK(GuardPerBlockOverRealisticMix);

void GuardOnAKeyBlock(benchmark::State &state) {
    const TBlockSamples block = ToBlocks(ToPcm(Key('5', 0.03))).at(0);
    const TBlockToneSums sums = TToneBank::Shared().Sums(block);
    for (auto _ : state) {
        benchmark::DoNotOptimize(SpectrumCheckRejects(block, '5', sums));
    }
}
BENCHMARK(GuardOnAKeyBlock);

void FrequencyCheckPerCall(benchmark::State &state) {
    const TPcm pcm = ToPcm(Key('5', 0.06));
    const std::span<const std::int16_t> span = std::span(pcm).first(CheckedSamples);
    for (auto _ : state) {
        benchmark::DoNotOptimize(FrequencyCheckRejects(span, '5'));
    }
}
BENCHMARK(FrequencyCheckPerCall);

// The frequency check's share of strict mode, averaged over every block of the mix.
void FrequencyCheckPerBlockOverRealisticMix(benchmark::State &state) {
    const std::vector<TBlockSamples> blocks = RealisticMix();
    std::vector<TWindowCall> calls = WindowCalls(blocks);
    std::erase_if(calls, [](const TWindowCall &c) { return !c.Checked; });
    for (auto _ : state) {
        for (const TWindowCall &c : calls) {
            benchmark::DoNotOptimize(FrequencyCheckRejects(c.Samples, c.Key));
        }
    }
    const auto perPass = static_cast<std::int64_t>(blocks.size());
    state.SetItemsProcessed(state.iterations() * perPass);
    state.counters["ns_per_block"] =
        benchmark::Counter(static_cast<double>(state.iterations() * perPass),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["checks_per_block"] =
        static_cast<double>(calls.size()) / static_cast<double>(blocks.size());
}
BENCHMARK(FrequencyCheckPerBlockOverRealisticMix);

} // namespace
