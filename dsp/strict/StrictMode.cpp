// The window across two blocks is recorded samples of both, filtered and scaled
// as a block is; the newest block, already processed, is the other window. A
// key seen in two windows is confirmed on its tones in the recording, a key
// seen in one only once its tones have ended.
#include "dsp/strict/StrictMode.h"

#include "dsp/ToneDetector.h"
#include "dsp/strict/WindowJudge.h"

#include <algorithm>

namespace {

constexpr int Hop = BlockSamples / 2;                          // a window every 512 samples
constexpr std::int32_t StampAfterWindows = 2 * StampAfter + 1; // the same quiet time: 102 windows
constexpr int MostSkipped = 2; // empty windows skipped between sightings of a key

} // namespace

void TStrictMode::AnalyzeBlock(const TStrictBlock &block) {
    Confirm.Record(block.Raw);
    const std::int64_t end = Confirm.End();
    TBlockSamples across;
    std::copy(PreviousRaw.begin() + Hop, PreviousRaw.end(), across.begin());
    std::copy(block.Raw.begin(), block.Raw.begin() + Hop, across.begin() + Hop);
    PreviousRaw = block.Raw;
    const std::int32_t acrossPeak = Handler.Process(across, block.Agc, AcrossBlocks);
    if (end > BlockSamples) { // the first block has no window before it
        SubAudible.Feed(across);
        AnalyzeWindow({AcrossBlocks, AcrossBlocksBefore, end - BlockSamples - Hop, acrossPeak});
        AcrossBlocksBefore = AcrossBlocks;
    }
    // The newest block is itself a window; the block before it is the window two hops back.
    SubAudible.Feed(block.Raw);
    AnalyzeWindow({block.Current, block.Previous, end - BlockSamples, block.Peak});
}

void TStrictMode::ClearHistory() {
    PreviousRaw.fill(0);
    AcrossBlocksBefore.fill(0);
    SubAudible.Clear();
}

void TStrictMode::AnalyzeWindow(const TWindow &window) {
    const TWindowVerdict verdict =
        JudgeWindow(window.Samples, window.Before, Chain.Debouncer, SubAudible, Chain.ToneSums);
    TBlockReport &block = Chain.Report;
    block.Detected = verdict.Detected;
    if (QuietWindows <= StampAfterWindows) {
        ++QuietWindows;
    }
    TWindowReport &report = block.Windows[block.WindowCount++];
    report = TWindowReport{window.Start, window.Peak, verdict.Found, verdict.Detected, ' ', false};
    Decide(window, verdict.Detected, report);
}

bool TStrictMode::SkipsEmptyWindow(char detected) const {
    const TKeyDebouncer &d = Chain.Debouncer;
    return detected == ' ' && SkippedWindows < MostSkipped && d.RepeatCount() == 0 &&
           IsKeyCharacter(d.CandidateKey());
}

void TStrictMode::Decide(const TWindow &window, char detected, TWindowReport &report) {
    TKeyDebouncer &debouncer = Chain.Debouncer;
    // A held key is due before anything this window brings.
    if (const auto released = Confirm.Release(detected)) {
        Write(*released, report);
    }
    // A key seen once, then one or two windows that show nothing, then the key again: a codec
    // frame that took one of its tones for a moment, or a syllable over it that the checks
    // refused. The empty windows are skipped, so that the key is still seen in two windows;
    // once a key is written, an empty window ends it as before.
    const bool skip = SkipsEmptyWindow(detected);
    const std::int64_t from = window.Start - (1 + SkippedWindows) * Hop; // it was seen there last
    const char candidate = debouncer.CandidateKey();
    if (!skip && detected != candidate && debouncer.RepeatCount() == 0 &&
        IsKeyCharacter(candidate)) {
        // The candidate was seen in that window only: a syllable may have spoiled the others. It is
        // judged on its tones in the signal once they have ended.
        if (const auto lone = Confirm.ConfirmSeenOnce(candidate, from, from + BlockSamples)) {
            Write(*lone, report);
        }
    }
    SkippedWindows = skip ? SkippedWindows + 1 : 0;
    const char accepted = skip ? ' ' : debouncer.AcceptKey(detected);
    if (accepted != ' ') {
        // Seen in this window and the one before it (or the one before the windows skipped).
        if (const auto confirmed = Confirm.Confirm(accepted, from, window.Start + BlockSamples)) {
            Write(*confirmed, report);
        }
    }
    if (report.Written == ' ' && Chain.Transcript.StampIfDue(QuietWindows, StampAfterWindows)) {
        report.Stamped = true;
        Chain.Report.Stamped = true;
    }
}

void TStrictMode::Write(const TConfirmedKey &key, TWindowReport &report) {
    const std::int64_t end = Confirm.End();
    Chain.Transcript.WriteKey(key.Key);
    Chain.Report.NoteKey({key.Key, static_cast<std::int32_t>(end - key.To),
                          static_cast<std::int32_t>(key.To - key.From)});
    QuietWindows = 0;
    report.Written = key.Key;
}
