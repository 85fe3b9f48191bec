// Strict mode's cost against the faithful mode's on recorded material: the
// slice of the false-key corpus that the false-key gate makes and keeps
// (bench/false-keys/gate.sh: music and speech with no keys, clean and through
// AMR-NB; 48 keys over stretches of that speech and music 10 dB below them,
// clean and through GSM 06.10 and AMR-NB; the radio channel), read as
// ombrel-decode reads it (48000 Hz, 16 bits). Each iteration decodes one kind
// of material with a fresh engine per file, faithful and then strict, and
// times each on the thread's CPU clock; "strict_to_faithful" is their ratio,
// the per-block figures are microseconds for 21.3 ms of sound. Without the
// material (it is made by `ctest --preset dev -R FalseKeyGate`) it says so and
// skips: it never stands in material of its own.
#include "cli/SoundInput.h"
#include "dsp/DecodingEngine.h"

#include "tests/support/MemoHost.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#ifndef OMBREL_GATE_MATERIAL
#error "OMBREL_GATE_MATERIAL: the folder where the false-key gate keeps its material"
#endif

namespace {

namespace fs = std::filesystem;

// One kind of material: its folder in the gate's, and how much of each file is decoded (the
// recordings of music and speech are half an hour long; a few minutes of each show the same).
struct TKind {
    const char *Folder;
    double Seconds; // at most this much from each file's start; 0: all of it
};

constexpr std::array<TKind, 4> Kinds = {{
    {"music", 300},  // 2 files: 10 minutes
    {"speech", 150}, // 4 files: 10 minutes
    {"talk", 0},     // 24 files of keys over speech and music: 2.2 minutes
    {"radio", 0},    // 9 files: keys under CTCSS and in noise, noise, speech: 3.8 minutes
}};

using TFileBlocks = std::vector<TBlockSamples>;

// The blocks of one file as ombrel-decode reads them, at most seconds of them (0: all).
TFileBlocks ReadBlocks(const fs::path &path, double seconds) {
    const auto input = TSoundInput::OpenFile(path.string());
    const auto most = seconds > 0 ? static_cast<std::size_t>(seconds * BlockRate / BlockSamples)
                                  : static_cast<std::size_t>(-1);
    TFileBlocks blocks;
    TBlockSamples block;
    while (blocks.size() < most) {
        const std::size_t got = input->Read(block.data(), BlockSamples);
        if (got == 0) {
            break;
        }
        std::fill(block.begin() + static_cast<std::ptrdiff_t>(got), block.end(), 0);
        blocks.push_back(block);
    }
    return blocks;
}

// Every file of a kind, in name order; empty when the gate has not made its material.
const std::vector<TFileBlocks> &Material(const TKind &kind) {
    static std::map<std::string, std::vector<TFileBlocks>> loaded;
    auto [at, fresh] = loaded.try_emplace(kind.Folder);
    if (fresh) {
        const fs::path dir = fs::path(OMBREL_GATE_MATERIAL) / kind.Folder;
        std::vector<fs::path> paths;
        std::error_code error;
        for (const auto &entry : fs::directory_iterator(dir, error)) {
            if (entry.path().extension() == ".wav") {
                paths.push_back(entry.path());
            }
        }
        std::sort(paths.begin(), paths.end());
        for (const fs::path &path : paths) {
            at->second.push_back(ReadBlocks(path, kind.Seconds));
        }
    }
    return at->second;
}

double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// CPU seconds to decode every file of the material, each with an engine of its own.
double DecodeSeconds(const std::vector<TFileBlocks> &files, bool strict) {
    double seconds = 0.0;
    for (const TFileBlocks &blocks : files) {
        TMemoHost host;
        TDecodingEngine engine(host);
        engine.SetStrict(strict);
        const double start = ThreadSeconds();
        for (const TBlockSamples &block : blocks) {
            engine.ProcessBlock(AsBuffer(block));
            if (host.Text.size() > 4096) {
                host.Text = ">";
            }
            host.Levels.clear();
        }
        seconds += ThreadSeconds() - start;
        benchmark::DoNotOptimize(host.Text.data());
    }
    return seconds;
}

// The kinds of material named: the folder of one, or "" for all of them.
std::vector<const TKind *> KindsOf(const std::string &folder) {
    std::vector<const TKind *> kinds;
    for (const TKind &kind : Kinds) {
        if (folder.empty() || folder == kind.Folder) {
            kinds.push_back(&kind);
        }
    }
    return kinds;
}

void StrictAgainstFaithful(benchmark::State &state, const std::string &folder) {
    std::vector<const std::vector<TFileBlocks> *> material;
    std::int64_t blocks = 0;
    for (const TKind *kind : KindsOf(folder)) {
        const std::vector<TFileBlocks> &files = Material(*kind);
        if (files.empty()) {
            state.SkipWithError((std::string("no material in ") + OMBREL_GATE_MATERIAL + "/" +
                                 kind->Folder + ": `ctest --preset dev -R FalseKeyGate` makes it")
                                    .c_str());
            return;
        }
        material.push_back(&files);
        for (const TFileBlocks &file : files) {
            blocks += static_cast<std::int64_t>(file.size());
        }
    }
    double faithful = 0.0, strict = 0.0;
    for (auto _ : state) {
        for (const auto *files : material) {
            faithful += DecodeSeconds(*files, false);
            strict += DecodeSeconds(*files, true);
        }
    }
    const auto perBlock = [&](double seconds) {
        return 1e6 * seconds / static_cast<double>(state.iterations() * blocks);
    };
    state.counters["faithful_us_per_block"] = perBlock(faithful);
    state.counters["strict_us_per_block"] = perBlock(strict);
    state.counters["strict_to_faithful"] = strict / faithful;
    state.counters["minutes"] = static_cast<double>(blocks * BlockSamples) / BlockRate / 60.0;
}
BENCHMARK_CAPTURE(StrictAgainstFaithful, all, std::string())
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StrictAgainstFaithful, music, std::string("music"))
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StrictAgainstFaithful, speech, std::string("speech"))
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StrictAgainstFaithful, keys_over_speech_and_music, std::string("talk"))
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StrictAgainstFaithful, radio, std::string("radio"))
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace
