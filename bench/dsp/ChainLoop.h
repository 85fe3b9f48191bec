// The engine's chain run over a set of blocks, round and round, as long as a
// benchmark asks; the transcript is kept short so that it costs nothing.
#pragma once

#include "dsp/DecodingEngine.h"

#include "tests/support/DtmfSynth.h"
#include "tests/support/MemoHost.h"

#include <benchmark/benchmark.h>

#include <vector>

// One block through ProcessBlock per iteration, with AGC and strict mode as given.
inline void RunChain(benchmark::State &state, const std::vector<TBlockSamples> &blocks, bool agc,
                     bool strict) {
    TMemoHost host;
    host.Agc = agc;
    TDecodingEngine engine(host);
    engine.SetStrict(strict);
    std::size_t next = 0;
    for (auto _ : state) {
        engine.ProcessBlock(AsBuffer(blocks[next]));
        next = (next + 1) % blocks.size();
        if (host.Text.size() > 4096) {
            host.Text = ">";
        }
        host.Levels.clear();
    }
    state.SetItemsProcessed(state.iterations());
}
