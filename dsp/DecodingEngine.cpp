// One block through the chain: FFT band-limit, scaling, the two sample stages,
// the peak for the meter; then the key of the previous block, the debouncer
// and the transcript.
#include "dsp/DecodingEngine.h"

#include "dsp/FrequencyCheck.h"
#include "dsp/StrictCheck.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace {

constexpr double AgcFloor = 0.01;       // the automatic scale never goes below this
constexpr std::int32_t QuietWrap = 100; // QuietBlocks runs 0..100, then starts again
constexpr std::int32_t StampAfter = 50; // a stamp once QuietBlocks is past this

// The tables are the same for every engine; they are built on first use.
const TToneBank &Tones() {
    static const TToneBank bank;
    return bank;
}

// Truncates toward zero and keeps the low 16 bits, as a 16-bit register store would.
std::int16_t TruncateToSample(double v) {
    const auto wide = static_cast<std::int64_t>(v);
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(wide & 0xFFFF));
}

} // namespace

TDecodingEngine::TDecodingEngine(TEngineHost &host) : Host(host) { Tones(); }

void TDecodingEngine::ProcessBlock(std::span<const std::byte> recorded) {
    const std::size_t bytes = std::min<std::size_t>(recorded.size(), BlockBytes);
    std::memcpy(Raw.data(), recorded.data(), bytes);

    Filter.Apply(Raw, Filtered);

    double scale = FullScale;
    if (Host.AgcChecked()) {
        scale = AgcFloor;
        for (const double v : Filtered) {
            if (std::fabs(v) > scale) {
                scale = std::fabs(v);
            }
        }
    }

    std::int32_t peak = -1;
    for (int i = 0; i < BlockSamples; ++i) {
        Previous[i] = Current[i];
        Current[i] = TruncateToSample(Filtered[i] / scale * FullScale);
        const std::int32_t magnitude = std::abs(static_cast<std::int32_t>(Current[i]));
        if (magnitude > peak) {
            peak = magnitude;
        }
    }
    Host.SetLevel(peak);
    Report = TBlockReport{};
    Report.Peak = peak;

    ++Quiet;
    if (Quiet > QuietWrap) {
        Quiet = 0;
    }
    AnalyzeBlock();
}

void TDecodingEngine::ClearHistory() {
    Analysed.fill(0);
    Previous.fill(0);
    Current.fill(0);
}

void TDecodingEngine::SetStrict(bool strict) { StrictOn = strict; }

void TDecodingEngine::AnalyzeBlock() {
    ToneSumsOfBlock = Tones().Sums(Previous);
    std::array<double, 8> levels;
    for (int t = 0; t < 8; ++t) {
        levels[t] = LevelOfSums(ToneSumsOfBlock.S[t], ToneSumsOfBlock.C[t], BlockSamples);
    }
    const TToneRanking ranking = RankTones(levels);
    char detected = BlockCharacter(ranking);
    if (StrictOn && IsKeyCharacter(detected)) {
        const int low = std::min(ranking.FirstIndex, ranking.SecondIndex);
        const int high = std::max(ranking.FirstIndex, ranking.SecondIndex);
        if (StrictRejectsKey(Previous.data(), low, high, ToneSumsOfBlock.S.data(),
                             ToneSumsOfBlock.C.data())) {
            detected = ' ';
        } else if (WouldWrite(detected) &&
                   FrequencyCheckRejects(Analysed.data(), Previous.data(), low, high)) {
            // Only the block that would write is checked, so a sustained off-pitch tone is
            // refused once rather than split into several keys.
            detected = ' ';
        }
    }
    Analysed = Previous;
    Report.Detected = detected;

    const char written = AcceptKey(detected);
    Report.Written = written;
    if (written != ' ') {
        // The key sounded in the block just analysed and the one before it.
        Report.KeyBack = BlockSamples;
        Report.KeyLength = 2 * BlockSamples;
        Host.AppendText(std::string_view(&written, 1));
        PendingStamp = true;
        Quiet = 0;
    } else if (Quiet > StampAfter && PendingStamp) {
        Host.AppendText(" : " + Host.StampText());
        Host.AddLine(">");
        PendingStamp = false;
        Report.Stamped = true;
    }
}

bool TDecodingEngine::WouldWrite(char key) const {
    return key == Candidate && IsKeyCharacter(key) && Repeats == 0;
}

char TDecodingEngine::AcceptKey(char key) {
    char result = ' ';
    if (key == Candidate && IsKeyCharacter(key)) {
        ++Repeats;
        if (Repeats == 1) {
            result = Candidate;
        }
    } else {
        ++Changes;
        if (Changes == 1) {
            Repeats = 0;
            Changes = 0;
            Candidate = key;
        }
    }
    return result;
}
