// One block through the chain: FFT band-limit, scaling, the two sample stages,
// the peak for the meter; then the key of the previous block, the debouncer
// and the transcript. In strict mode its windows take the previous block's place.
#include "dsp/DecodingEngine.h"

#include "dsp/ToneDetector.h"
#include "dsp/strict/StrictMode.h"

#include <algorithm>
#include <cstring>

TDecodingEngine::TDecodingEngine(TEngineHost &host) : Host(host), Transcript(host) {
    TToneBank::Shared();
}

TDecodingEngine::~TDecodingEngine() = default;

void TDecodingEngine::ProcessBlock(std::span<const std::byte> recorded) {
    const std::size_t bytes = std::min<std::size_t>(recorded.size(), BlockBytes);
    std::memcpy(Raw.data(), recorded.data(), bytes);

    const bool agc = Host.AgcChecked();
    Previous = Current;
    const std::int32_t peak = Handler.Process(Raw, agc, Current);
    Host.SetLevel(peak);
    Report = TBlockReport{};
    Report.Peak = peak;

    Transcript.CountQuietBlock();
    if (StrictMode) {
        StrictMode->AnalyzeBlock({Raw, Previous, Current, peak, agc});
    } else {
        AnalyzeBlock();
    }
}

void TDecodingEngine::ClearHistory() {
    Previous.fill(0);
    Current.fill(0);
    if (StrictMode) {
        StrictMode->ClearHistory();
    }
}

void TDecodingEngine::SetStrict(bool strict) {
    if (!strict) {
        StrictMode.reset();
    } else if (!StrictMode) {
        StrictMode = std::make_unique<TStrictMode>(
            TStrictChain{Debouncer, Transcript, Report, ToneSumsOfBlock});
    }
}

void TDecodingEngine::AnalyzeBlock() {
    ToneSumsOfBlock = TToneBank::Shared().Sums(Previous);
    const char detected = BlockCharacter(RankTones(ToneLevels(ToneSumsOfBlock)));
    Report.Detected = detected;

    const char written = AcceptKey(detected);
    if (written != ' ') {
        Transcript.WriteKey(written);
        // The key sounded in the block just analysed and the one before it.
        Report.NoteKey({written, BlockSamples, 2 * BlockSamples});
    } else {
        Report.Stamped = Transcript.StampIfDue(Transcript.QuietBlocks(), StampAfter);
    }
}
