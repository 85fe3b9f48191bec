// One block through the chain: FFT band-limit, scaling, the two sample stages,
// the peak for the meter; then the key of the previous block, the debouncer
// and the transcript. In strict mode two half-overlapped windows per block
// take the previous block's place.
#include "dsp/DecodingEngine.h"

#include "dsp/strict/FrequencyCheck.h"
#include "dsp/strict/SpectrumCheck.h"
#include "dsp/strict/ToneGroups.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>

namespace {

constexpr double AgcFloor = 0.01;       // the automatic scale never goes below this
constexpr std::int32_t QuietWrap = 100; // QuietBlocks runs 0..100, then starts again
constexpr std::int32_t StampAfter = 50; // a stamp once QuietBlocks is past this
constexpr int Hop = BlockSamples / 2;   // strict mode: a window every 512 samples
constexpr std::int32_t StampAfterWindows = 2 * StampAfter + 1; // the same quiet time: 102 windows
constexpr int MostPassedOver = 2; // strict: empty windows passed over between sightings of a key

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

// Scales a filtered block as the AGC switch says into out; returns the largest magnitude.
std::int32_t ScaleBlock(const TBlockValues &filtered, bool agc, TBlockSamples &out) {
    double scale = FullScale;
    if (agc) {
        scale = AgcFloor;
        for (const double v : filtered) {
            if (std::fabs(v) > scale) {
                scale = std::fabs(v);
            }
        }
    }
    std::int32_t peak = -1;
    for (int i = 0; i < BlockSamples; ++i) {
        out[i] = TruncateToSample(filtered[i] / scale * FullScale);
        const std::int32_t magnitude = std::abs(static_cast<std::int32_t>(out[i]));
        if (magnitude > peak) {
            peak = magnitude;
        }
    }
    return peak;
}

} // namespace

TDecodingEngine::TDecodingEngine(TEngineHost &host) : Host(host) { Tones(); }

void TDecodingEngine::ProcessBlock(std::span<const std::byte> recorded) {
    const std::size_t bytes = std::min<std::size_t>(recorded.size(), BlockBytes);
    std::memcpy(Raw.data(), recorded.data(), bytes);

    Filter.Apply(Raw, Filtered);
    const bool agc = Host.AgcChecked();
    Previous = Current;
    const std::int32_t peak = ScaleBlock(Filtered, agc, Current);
    Host.SetLevel(peak);
    Report = TBlockReport{};
    Report.Peak = peak;

    ++Quiet;
    if (Quiet > QuietWrap) {
        Quiet = 0;
    }
    if (StrictOn) {
        AnalyzeWindows(agc);
    } else {
        AnalyzeBlock();
    }
}

void TDecodingEngine::ClearHistory() {
    Previous.fill(0);
    Current.fill(0);
    RawBefore.fill(0);
    MiddleBefore.fill(0);
}

void TDecodingEngine::SetStrict(bool strict) { StrictOn = strict; }

TToneRanking TDecodingEngine::RankBlock(const TBlockSamples &samples) {
    ToneSumsOfBlock = Tones().Sums(samples);
    return RankTones(ToneLevels());
}

std::array<double, 8> TDecodingEngine::ToneLevels() const {
    std::array<double, 8> levels;
    for (int t = 0; t < 8; ++t) {
        levels[t] = LevelOfSums(ToneSumsOfBlock.S[t], ToneSumsOfBlock.C[t], BlockSamples);
    }
    return levels;
}

void TDecodingEngine::AnalyzeBlock() {
    const char detected = BlockCharacter(RankBlock(Previous));
    Report.Detected = detected;

    const char written = AcceptKey(detected);
    if (written != ' ') {
        // The key sounded in the block just analysed and the one before it.
        WriteKey(written, BlockSamples, 2 * BlockSamples);
    } else {
        Report.Stamped = StampIfDue(Quiet, StampAfter);
    }
}

void TDecodingEngine::AnalyzeWindows(bool agc) {
    Confirm.Record(Raw);
    const std::int64_t end = Confirm.End();
    TBlockSamples across;
    std::copy(RawBefore.begin() + Hop, RawBefore.end(), across.begin());
    std::copy(Raw.begin(), Raw.begin() + Hop, across.begin() + Hop);
    RawBefore = Raw;
    Filter.Apply(across, Filtered);
    const std::int32_t acrossPeak = ScaleBlock(Filtered, agc, Middle);
    if (end > BlockSamples) { // the first block has no window before it
        AnalyzeWindow(Middle, MiddleBefore, end - BlockSamples - Hop, acrossPeak);
        MiddleBefore = Middle;
    }
    // The newest block is itself a window; the block before it is the window two hops back.
    AnalyzeWindow(Current, Previous, end - BlockSamples, Report.Peak);
}

void TDecodingEngine::AnalyzeWindow(const TBlockSamples &samples, const TBlockSamples &twoBack,
                                    std::int64_t start, std::int32_t peak) {
    const char found = BlockCharacter(RankBlock(samples));
    // Where the ranking sees no key, a key whose tones stand out in their own groups is looked at
    // too: a codec that weakened one tone leaves a voice's harmonic beside the other above it.
    const char candidate = IsKeyCharacter(found) ? found : KeyByGroups(ToneLevels());
    char detected = found;
    if (IsKeyCharacter(candidate)) {
        const auto [low, high] = KeyToneIndices(candidate);
        // The frequency check runs only on the window that would write, so a sustained
        // off-pitch tone is refused once rather than split into several keys.
        const bool refused =
            SpectrumCheckRejects(samples.data(), low, high, ToneSumsOfBlock.S.data(),
                                 ToneSumsOfBlock.C.data()) ||
            (WouldWrite(candidate) &&
             FrequencyCheckRejects(twoBack.data(), samples.data(), low, high));
        if (!refused) {
            detected = candidate;
        } else if (candidate == found) {
            detected = ' ';
        }
    }
    Report.Detected = detected;
    if (QuietWindows <= StampAfterWindows) {
        ++QuietWindows;
    }

    TWindowReport &window = Report.Windows[Report.WindowCount++];
    window = TWindowReport{start, peak, found, detected, ' ', false};
    const std::int64_t end = Confirm.End();
    const auto write = [&](const TConfirmedKey &key) {
        WriteKey(key.Key, static_cast<std::int32_t>(end - key.To),
                 static_cast<std::int32_t>(key.To - key.From));
        QuietWindows = 0;
        window.Written = key.Key;
    };
    // A held key is due before anything this window brings.
    if (const auto released = Confirm.Release(detected)) {
        write(*released);
    }
    // A key seen once, then one or two windows that show nothing, then the key again: a codec
    // frame that took one of its tones for a moment, or a syllable over it that the guard
    // refused. The empty windows are passed over, so that the key is still seen in two windows;
    // once a key is written, an empty window ends it as before.
    const bool passOver =
        detected == ' ' && PassedOver < MostPassedOver && Repeats == 0 && IsKeyCharacter(Candidate);
    const std::int64_t from = start - (1 + PassedOver) * Hop; // the window that last showed it
    if (!passOver && detected != Candidate && Repeats == 0 && IsKeyCharacter(Candidate)) {
        // The candidate was seen in that window only: a syllable may have spoiled the others. It is
        // judged on its tones in the signal once they have ended.
        if (const auto lone = Confirm.ConfirmSeenOnce(Candidate, from, from + BlockSamples)) {
            write(*lone);
        }
    }
    PassedOver = passOver ? PassedOver + 1 : 0;
    const char accepted = passOver ? ' ' : AcceptKey(detected);
    if (accepted != ' ') {
        // Detected in this window and the one before it (or the one before the windows passed
        // over).
        if (const auto confirmed = Confirm.Confirm(accepted, from, start + BlockSamples)) {
            write(*confirmed);
        }
    }
    if (window.Written == ' ' && StampIfDue(QuietWindows, StampAfterWindows)) {
        window.Stamped = true;
        Report.Stamped = true;
    }
}

void TDecodingEngine::WriteKey(char key, std::int32_t back, std::int32_t length) {
    Host.AppendText(std::string_view(&key, 1));
    PendingStamp = true;
    Quiet = 0;
    Report.Written = key;
    if (Report.KeyCount < static_cast<int>(Report.Keys.size())) {
        Report.Keys[Report.KeyCount++] = TWrittenKey{key, back, length};
    }
}

bool TDecodingEngine::StampIfDue(std::int32_t quiet, std::int32_t after) {
    if (quiet > after && PendingStamp) {
        Host.AppendText(" : " + Host.StampText());
        Host.AddLine(">");
        PendingStamp = false;
        return true;
    }
    return false;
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
