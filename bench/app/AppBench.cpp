// The window recording live for a while with DTMF keys played into the sound
// server the whole time: blocks handled and lost, each key's latency from the
// moment its last sample went to the player, CPU and memory. Run it beside a
// sound server and a display: see bench/app/measure.sh.
#include "app/Settings.h"
#include "app/TXMain.h"
#include "bench/app/ProcessUse.h"
#include "tests/support/DtmfSynth.h"

#include <pulse/simple.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;
constexpr UINT EndOfRun = 0x7F00;            // posted by the player when it is done
const std::string Keys = "0123456789ABCD*#"; // one round, then a pause that stamps the line
constexpr double ToneSeconds = 0.1, GapSeconds = 0.1, RoundPause = 1.6;
constexpr double WarmUpSeconds = 3; // silence first: the start of a capture is not measured

std::mutex Lock;
std::vector<TClock::time_point> KeyEnds;       // when each played key's last sample sounded
std::vector<TClock::time_point> KeysSeen;      // when each key reached the memo
std::string Written;                           // the keys the memo received
std::atomic<long> Blocks{0};                   // capture notifications with data
long RssAtEnd = 0;                             // KiB, when the player was done
long RssAfterWarmUp = 0;                       // KiB, when the first key was played
std::atomic<std::uint64_t> DroppedAtWarmUp{0}; // frames lost before the first key
std::atomic<long> BlocksAtWarmUp{0};           // blocks handled before the first key
double CpuAtWarmUp = 0;                        // seconds of CPU before the first key
TClock::time_point WarmedUp;                   // when the first key was played
int TranscriptLength = 0;                      // characters in the memo at the same moment

// The main window, watched: every key that reaches the memo and every block that arrives.
class TWatchedForm : public TMainTaviForm {
  public:
    void AppendText(std::string_view text) override {
        if (text.size() == 1 && Keys.find(text[0]) != std::string::npos) {
            std::lock_guard<std::mutex> hold(Lock);
            KeysSeen.push_back(TClock::now());
            Written += text[0];
        }
        TMainTaviForm::AppendText(text);
    }
    void WndProc(TMessage &message) override {
        if (message.Msg == MM_WIM_DATA)
            ++Blocks;
        TMainTaviForm::WndProc(message);
        if (message.Msg == EndOfRun) {
            RssAtEnd = RssKiB();
            TranscriptLength = Memo1->TextLength();
            Close();
        }
    }
};

// Plays rounds of keys into the sink through a 200 ms queue until the run is over, then asks the
// window to close. A key's end sounds when its last sample has been written and the queue
// ahead of it has played.
void Play(HWND window, double seconds, const std::string &sink) {
    pa_sample_spec spec{PA_SAMPLE_S16LE, 48000, 1};
    pa_buffer_attr queue{};
    queue.maxlength = std::uint32_t(-1);
    queue.tlength = 19200; // 200 ms: a short queue runs dry on a loaded machine and splits keys
    queue.prebuf = std::uint32_t(-1);
    queue.minreq = std::uint32_t(-1);
    queue.fragsize = std::uint32_t(-1);
    int error = 0;
    pa_simple *player = pa_simple_new(nullptr, "AppBench", PA_STREAM_PLAYBACK, sink.c_str(), "keys",
                                      &spec, nullptr, &queue, &error);
    if (player == nullptr) {
        std::fprintf(stderr, "AppBench: cannot play into %s\n", sink.c_str());
        std::exit(1);
    }
    std::vector<TPcm> keys;
    for (char key : Keys)
        keys.push_back(ToPcm(Key(key, ToneSeconds)));
    const TPcm gap = ToPcm(Pause(GapSeconds)), pause = ToPcm(Pause(RoundPause));
    auto write = [&](const TPcm &samples) {
        for (std::size_t at = 0; at < samples.size(); at += 240) { // 5 ms at a time
            std::size_t n = std::min<std::size_t>(240, samples.size() - at);
            pa_simple_write(player, samples.data() + at, n * sizeof(std::int16_t), &error);
        }
    };
    write(ToPcm(Pause(WarmUpSeconds)));
    WarmedUp = TClock::now();
    DroppedAtWarmUp = WaveInDroppedFrames();
    BlocksAtWarmUp = Blocks.load();
    CpuAtWarmUp = CpuSeconds();
    RssAfterWarmUp = RssKiB();
    const auto end = WarmedUp + std::chrono::duration<double>(seconds);
    while (TClock::now() < end) {
        for (const TPcm &key : keys) {
            write(key);
            const auto queued = std::chrono::microseconds(pa_simple_get_latency(player, &error));
            {
                std::lock_guard<std::mutex> hold(Lock);
                KeyEnds.push_back(TClock::now() + queued);
            }
            write(gap);
        }
        write(pause);
    }
    pa_simple_drain(player, &error);
    pa_simple_free(player);
    PostMessage(window, EndOfRun, 0, 0);
}

} // namespace

int main(int argc, char **argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 600;
    const char *sinkName = std::getenv("DTMF_SINK");
    const std::string sink = sinkName != nullptr ? sinkName : "dtmf";
    Application.Initialize();
    if (!Application.HasDisplay()) {
        std::fprintf(stderr, "AppBench: needs a display and a sound server; run "
                             "bench/app/measure.sh\n");
        return 1;
    }
    TWatchedForm *form = nullptr;
    Application.CreateForm(form);
    MainTaviForm = form;
    Application.CreateForm(SettingsForm);
    std::thread player;
    // The player starts once the window shows and the capture runs.
    form->OnShow = [&, show = form->OnShow](TObject *sender) {
        show(sender);
        player = std::thread(Play, form->Handle(), seconds, sink);
    };
    Application.Run();
    player.join();
    const double elapsed = std::chrono::duration<double>(TClock::now() - WarmedUp).count();
    const double cpu = CpuSeconds() - CpuAtWarmUp;
    const std::uint64_t dropped = WaveInDroppedFrames() - DroppedAtWarmUp;
    const long blocks = Blocks.load() - BlocksAtWarmUp;

    // Each key in the memo against the played key of the same character that ended last before
    // it appeared, or is still sounding; a key split in two is counted as an extra one.
    std::vector<double> latencies;
    const std::size_t played = KeyEnds.size();
    const auto toneLength =
        std::chrono::duration_cast<TClock::duration>(std::chrono::duration<double>(ToneSeconds));
    for (std::size_t i = 0; i < KeysSeen.size(); ++i) {
        const TClock::time_point *match = nullptr;
        for (std::size_t k = 0; k < played; ++k)
            if (Keys[k % Keys.size()] == Written[i] && KeyEnds[k] - toneLength <= KeysSeen[i])
                match = &KeyEnds[k];
        if (match != nullptr)
            latencies.push_back(
                std::chrono::duration<double, std::milli>(KeysSeen[i] - *match).count());
    }
    std::sort(latencies.begin(), latencies.end());
    auto quantile = [&](double q) {
        return latencies.empty() ? 0.0 : latencies[std::size_t(q * double(latencies.size() - 1))];
    };
    std::string expected;
    for (std::size_t i = 0; i < played; ++i)
        expected += Keys[i % Keys.size()];
    std::printf("run                 %.1f s of keys, after %.0f s of silence\n", elapsed,
                WarmUpSeconds);
    std::printf("blocks handled      %ld (%.2f per second; the capture rate is 46.88)\n", blocks,
                double(blocks) / elapsed);
    std::printf("frames lost         %llu (%.2f blocks)\n",
                static_cast<unsigned long long>(dropped), double(dropped) / 1024);
    std::printf("keys played/written %zu / %zu, %s\n", played, Written.size(),
                Written == expected ? "all, in order" : "NOT the keys played");
    std::printf("key latency         median %.1f ms, 90 %% %.1f ms, max %.1f ms, from the end of\n"
                "                    the key's sound in the sink to the key in the memo (a key\n"
                "                    of %.0f ms is written while it still sounds: negative)\n",
                quantile(0.5), quantile(0.9), latencies.empty() ? 0.0 : latencies.back(),
                ToneSeconds * 1000);
    std::printf("CPU                 %.2f %% of one core (the window's process, player thread "
                "included)\n",
                100 * cpu / elapsed);
    std::printf("memory (RSS)        %ld KiB at the first key, %ld KiB at the end, transcript %d "
                "characters\n",
                RssAfterWarmUp, RssAtEnd, TranscriptLength);
    return Written == expected && dropped == 0 ? 0 : 1;
}
