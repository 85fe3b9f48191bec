// A day of listening, compressed: the window's own path (recording control,
// engine, memo, meter, transcript log) on the scripted driver, fed a day of
// blocks as fast as they are handled, with a group of keys every few seconds.
// Resident memory at the end may have grown by at most what the text added to
// the transcript takes (and a few pages); every group must be a line in the log.
//   ListeningSoak [HOURS (24)] [SECONDS_BETWEEN_GROUPS (5.12, a whole number of blocks)]
#include "app/Settings.h"
#include "app/TXMain.h"
#include "app/TranscriptLog.h"
#include "bench/app/ProcessUse.h"
#include "platform/wavein/ScriptedDriver.h"
#include "tests/support/DtmfSynth.h"
#include "tests/support/ProcessRun.h"

#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

const char *const Groups[] = {"147#", "2580", "369*", "ABCD", "0*#1"}; // one line each, in turn
constexpr long SlackKiB = 8; // pages rounded at both readings, and the memo's gap of free room

// Resident memory once the heap has handed back what it holds free, which would otherwise hide
// growth: the heap reuses it before it asks the system for more.
long TrimmedRssKiB() {
    malloc_trim(0);
    return RssKiB();
}

// One group's stretch of sound: the keys, then silence up to `blocks` blocks.
std::vector<TBlockSamples> Stretch(const char *keys, std::size_t blocks) {
    TSignal sound = KeySequence(keys, 0.1, 0.1);
    Append(sound, Pause(double(blocks) * BlockSeconds - double(sound.size()) / SynthRate));
    std::vector<TBlockSamples> cut = ToBlocks(ToPcm(sound));
    cut.resize(blocks);
    return cut;
}

std::size_t Lines(const std::string &path) {
    std::ifstream file(path);
    std::size_t count = 0;
    for (std::string line; std::getline(file, line);)
        ++count;
    return count;
}

} // namespace

int main(int argc, char **argv) {
    const double hours = argc > 1 ? std::atof(argv[1]) : 24;
    const double between = argc > 2 ? std::atof(argv[2]) : 5.12;
    const auto stretchBlocks = static_cast<std::size_t>(between / BlockSeconds + 0.5);
    const auto totalBlocks = static_cast<std::size_t>(hours * 3600 / BlockSeconds);
    if (stretchBlocks * BlockSeconds < 2.5 || totalBlocks < 10 * stretchBlocks) {
        std::fprintf(stderr, "ListeningSoak: groups need 2.5 s each, and a run ten of them\n");
        return 2;
    }
    std::vector<std::vector<TBlockSamples>> stretches;
    for (const char *keys : Groups)
        stretches.push_back(Stretch(keys, stretchBlocks));

    unsetenv("DISPLAY"); // the window's path without drawing: what a day costs, not the screen
    ScriptedWaveIn().SetDevices({{"Receiver", true}});
    const TTempDir dir;
    const std::string logPath = dir.File("day.log");
    TTranscriptLog log(logPath);
    Application.Initialize();
    Application.CreateForm(MainTaviForm);
    Application.CreateForm(SettingsForm);
    MainTaviForm->SetTranscriptLog(&log);
    MainTaviForm->Show();
    Application.ProcessMessages();

    // The first hundredth of the run settles the allocator and the memo; growth counts after it.
    const std::size_t warmUpStretches = std::max<std::size_t>(totalBlocks / stretchBlocks / 100, 2);
    long rssStart = 0;
    int textStart = 0;
    double cpuStart = 0;
    const auto wallStart = std::chrono::steady_clock::now();
    std::size_t fed = 0, groups = 0;
    while (fed < totalBlocks) {
        if (groups == warmUpStretches) {
            rssStart = TrimmedRssKiB();
            textStart = MainTaviForm->Memo1->TextLength();
            cpuStart = CpuSeconds();
        }
        for (const TBlockSamples &block : stretches[groups % stretches.size()]) {
            ScriptedWaveIn().Feed(0, std::as_bytes(std::span(block)));
            Application.ProcessMessages();
        }
        fed += stretchBlocks;
        ++groups;
        ScriptedWaveIn().ForgetCalls();
    }
    const long rssEnd = TrimmedRssKiB();
    const int textEnd = MainTaviForm->Memo1->TextLength();
    const double cpu = CpuSeconds() - cpuStart;
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    log.Written(std::chrono::seconds(10));
    const std::size_t logged = Lines(logPath);
    const long grown = rssEnd - rssStart;
    const long textKiB = (textEnd - textStart + 1023) / 1024;
    const long allowed = textKiB + SlackKiB;
    MainTaviForm->Close();

    std::printf("listened           %.1f h in %zu blocks, a group of keys every %.2f s\n",
                double(fed) * BlockSeconds / 3600, fed, double(stretchBlocks) * BlockSeconds);
    std::printf("took               %.0f s wall, %.0f s CPU after the warm-up (%.1f us a block)\n",
                wall, cpu, 1e6 * cpu / double(fed - warmUpStretches * stretchBlocks));
    std::printf("lines in the log   %zu of %zu groups%s\n", logged, groups,
                logged == groups ? "" : "  <-- LOST");
    std::printf("transcript         %d characters, %ld KiB added after the warm-up\n", textEnd,
                textKiB);
    std::printf(
        "memory (RSS)       %ld KiB after the warm-up, %ld KiB at the end: %+ld KiB, of %ld "
        "allowed%s\n",
        rssStart, rssEnd, grown, allowed, grown <= allowed ? "" : "  <-- MORE THAN THE TEXT");
    return logged == groups && grown <= allowed ? 0 : 1;
}
