// ombrel-decode --strict as a user runs it: synthetic speech and a chord that the
// faithful mode mistakes for keys, real keys from a pipe, and the trace: blocks in
// faithful mode, windows after the checks in strict mode.
#include "tests/support/DtmfSynth.h"
#include "tests/support/ProcessRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string AllKeys = "123A456B789C*0#D";
const std::string Decoder = OMBREL_DECODE;

struct TTraceLine {
    long Index;    // the block or window number
    long Start;    // the window's first sample, -1 for a block
    char Detected; // the character after the checks, '_' for a space
    char Written;  // the key written, '_' for none
};

// Runs the decoder with --trace and the given arguments; fails the test on a non-zero exit.
// Blocks (faithful mode) and windows (strict mode) are read by the names in the header.
std::vector<TTraceLine> Trace(std::vector<std::string> args, const std::string &input = "") {
    args.insert(args.begin(), {Decoder, "--trace"});
    const TProcessResult r = RunProcess(args, input);
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    const auto split = [](const std::string &line) {
        std::vector<std::string> fields;
        std::istringstream in(line);
        for (std::string f; std::getline(in, f, '\t');) {
            fields.push_back(f);
        }
        return fields;
    };
    std::vector<TTraceLine> lines;
    std::istringstream out(r.Out);
    std::string line;
    std::getline(out, line);
    const std::vector<std::string> header = split(line);
    const auto column = [&](const std::string &name) {
        return static_cast<std::size_t>(std::find(header.begin(), header.end(), name) -
                                        header.begin());
    };
    const bool windows = header.at(0) == "window";
    while (std::getline(out, line)) {
        const std::vector<std::string> f = split(line);
        lines.push_back({std::stol(f.at(0)), windows ? std::stol(f.at(column("start"))) : -1,
                         f.at(column("detected")).at(0), f.at(column("written")).at(0)});
    }
    return lines;
}

std::string Written(const std::vector<TTraceLine> &trace) {
    std::string keys;
    for (const TTraceLine &t : trace) {
        if (t.Written != '_') {
            keys += t.Written;
        }
    }
    return keys;
}

// The keys written from a file, faithful or strict.
std::string KeysOf(const std::string &file, bool strict) {
    return Written(strict ? Trace({"--strict", file}) : Trace({file}));
}

std::string RawBytes(const TPcm &pcm) {
    static_assert(std::endian::native == std::endian::little);
    return std::string(reinterpret_cast<const char *>(pcm.data()), pcm.size() * sizeof pcm[0]);
}

} // namespace

TEST(StrictCliTest, SpeechGivesNoKeys) {
    const TTempDir dir;
    const std::string prompt =
        "Thank you for calling. Please enter your account number, followed by the pound key. If "
        "you know the extension of the person you wish to reach, you may dial it at any time. For "
        "sales, press one. For technical support, press two. To hear these options again, press "
        "star.";
    std::size_t faithfulKeys = 0;
    for (const std::string voice : {"en-us+f3", "en+m3"}) {
        SCOPED_TRACE(voice);
        const std::string file = dir.File(voice + ".wav");
        const TProcessResult speak =
            RunProcess({"/usr/bin/espeak-ng", "-v", voice, "-w", file, prompt});
        ASSERT_EQ(speak.ExitCode, 0)
            << "espeak-ng (Debian package espeak-ng) is needed: " << speak.Err;
        faithfulKeys += KeysOf(file, false).size();
        EXPECT_EQ(KeysOf(file, true), "");
    }
    // Without keys from the faithful mode this speech would prove nothing about the check.
    EXPECT_GT(faithfulKeys, 0U);
    RecordProperty("FaithfulKeysFromSpeech", static_cast<int>(faithfulKeys));
    std::cout << "faithful mode wrote " << faithfulKeys << " keys from the speech\n";
}

TEST(StrictCliTest, ChordNearTheKeyTonesGivesNoKeys) {
    // Six strikes of a chord: two partials a few hertz off 697 and 1209 Hz, which the faithful
    // mode takes for the key 1, and three more between and around them, 2 to 4 dB softer.
    const TTempDir dir;
    TSignal chord;
    for (int strike = 0; strike < 6; ++strike) {
        TSignal bar;
        const double partials[][2] = {
            {700, 4000}, {1212, 4000}, {1050, 3000}, {523, 2500}, {1568, 2500}};
        for (const auto &[hz, amplitude] : partials) {
            Mix(bar, Tone(hz, amplitude, 0.4, hz / 100 + strike));
        }
        Append(bar, Pause(0.1));
        Append(chord, bar);
    }
    WriteWav(dir.File("chord.wav"), ToPcm(chord), 48000);
    const std::string faithful = KeysOf(dir.File("chord.wav"), false);
    EXPECT_NE(faithful, "");
    EXPECT_EQ(KeysOf(dir.File("chord.wav"), true), "");
    RecordProperty("FaithfulKeysFromChord", static_cast<int>(faithful.size()));
    std::cout << "faithful mode wrote " << faithful.size() << " keys from the chord\n";
}

TEST(StrictCliTest, PipeKeepsRealKeysAndTraceShowsWindowsAfterTheChecks) {
    // Every key, then the key 1 under a third tone 2 dB below it, which only strict mode drops.
    TSignal signal = KeySequence(AllKeys, 0.08, 0.08);
    TSignal masked = Key('1', 0.2);
    Mix(masked, Tone(1031.25, TKeyShape{}.Amplitude * 0.7943282347242815, 0.2));
    Append(signal, masked);
    const std::string raw = RawBytes(ToPcm(signal));

    const std::vector<TTraceLine> faithful = Trace({"-"}, raw);
    const std::vector<TTraceLine> strict = Trace({"--strict", "-"}, raw);
    EXPECT_EQ(Written(faithful), AllKeys + "1");
    EXPECT_EQ(Written(strict), AllKeys);
    // One line per block in faithful mode, one per window (every 512 samples) in strict mode.
    for (std::size_t b = 0; b < faithful.size(); ++b) {
        ASSERT_EQ(faithful[b].Index, static_cast<long>(b));
        ASSERT_EQ(faithful[b].Start, -1);
    }
    for (std::size_t w = 0; w < strict.size(); ++w) {
        ASSERT_EQ(strict[w].Index, static_cast<long>(w));
        ASSERT_EQ(strict[w].Start, static_cast<long>(w * BlockSamples / 2));
    }
    // The masked key sounds from here on: the faithful mode sees it, strict mode never does.
    const std::size_t maskedFrom = SamplesIn(16 * 0.16);
    int faithfulSaw = 0;
    for (const TTraceLine &t : faithful) {
        faithfulSaw +=
            (t.Index - 1) * BlockSamples >= static_cast<long>(maskedFrom) && t.Detected == '1' ? 1
                                                                                               : 0;
    }
    EXPECT_GE(faithfulSaw, 2);
    for (const TTraceLine &t : strict) {
        if (t.Start >= static_cast<long>(maskedFrom)) {
            EXPECT_NE(t.Detected, '1') << "window " << t.Index;
        }
    }
}
