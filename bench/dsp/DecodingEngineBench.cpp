// One block through the whole chain, the engine's and the plain one; the 1024-point
// FFT pair as the module gives it and as the engine's filter runs it; the tone sums.
#include "dsp/BandFilter.h"
#include "dsp/DecodingEngine.h"
#include "dsp/Fourier.h"
#include "dsp/ToneBank.h"

#include "tests/support/DtmfSynth.h"
#include "tests/support/MemoHost.h"
#include "tests/support/ReferenceChain.h"

#include "bench/dsp/ChainLoop.h"

#include <benchmark/benchmark.h>

namespace {

// Keys, pauses and noise: every branch of the chain gets its share of blocks.
std::vector<TBlockSamples> MixedBlocks() {
    TSignal signal = KeySequence("159D*#0A", 0.06, 0.05);
    AddWhiteNoise(signal, 300, 7);
    return ToBlocks(ToPcm(signal));
}

void WholeChain(benchmark::State &state) {
    RunChain(state, MixedBlocks(), state.range(0) != 0, false);
}
BENCHMARK(WholeChain)->ArgName("agc")->Arg(0)->Arg(1);

// The same blocks through the plain chain (uncached sines, full transforms): the baseline.
void PlainChain(benchmark::State &state) {
    const std::vector<TBlockSamples> blocks = MixedBlocks();
    TReferenceChain chain;
    std::size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(chain.ProcessBlock(blocks[next], false));
        next = (next + 1) % blocks.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(PlainChain);

std::vector<double> BlockAsDoubles() {
    const std::vector<TBlockSamples> blocks = MixedBlocks();
    return std::vector<double>(blocks[3].begin(), blocks[3].end());
}

void PlainFftPair(benchmark::State &state) {
    const std::vector<double> re = BlockAsDoubles();
    const std::vector<double> zero(BlockSamples, 0.0);
    std::vector<double> sRe(BlockSamples), sIm(BlockSamples), oRe(BlockSamples), oIm(BlockSamples);
    for (auto _ : state) {
        ForwardFFT(BlockSamples, re.data(), zero.data(), sRe.data(), sIm.data());
        InverseFFT(BlockSamples, sRe.data(), sIm.data(), oRe.data(), oIm.data());
        benchmark::DoNotOptimize(oRe.data());
    }
}
BENCHMARK(PlainFftPair);

void BandFilter(benchmark::State &state) {
    const std::vector<TBlockSamples> blocks = MixedBlocks();
    TBandFilter filter;
    TBlockValues filtered;
    for (auto _ : state) {
        filter.Apply(blocks[3], filtered);
        benchmark::DoNotOptimize(filtered.data());
    }
}
BENCHMARK(BandFilter);

} // namespace

namespace {

void ToneBankSums(benchmark::State &state) {
    const TToneBank bank;
    const std::vector<TBlockSamples> blocks = MixedBlocks();
    for (auto _ : state) {
        benchmark::DoNotOptimize(bank.Sums(blocks[3]));
    }
}
BENCHMARK(ToneBankSums);

} // namespace
