// An in-memory stand-in for the main window's memo, meter and AGC box.
#include "tests/support/MemoHost.h"

// Collects an engine's output in memory and turns test sound into keys: the signal becomes 16-bit
// blocks, one engine takes them in order, and its last written character is read after each.
void TMemoHost::AddLine(std::string_view line) {
    if (!Text.empty()) {
        Text += '\n';
    }
    Text.append(line);
}

// The span views the caller's block without copying it, so the block must outlive the span.
std::span<const std::byte> AsBuffer(const TBlockSamples &block) {
    return std::as_bytes(std::span(block));
}

std::string FeedBlocks(TDecodingEngine &engine, const std::vector<TBlockSamples> &blocks) {
    std::string keys;
    const TBlockSamples silence{};
    const auto feed = [&](const TBlockSamples &block) {
        engine.ProcessBlock(AsBuffer(block));
        // A space means that this block wrote no key.
        if (engine.LastBlock().Written != ' ') {
            keys += engine.LastBlock().Written;
        }
    };
    for (const TBlockSamples &block : blocks) {
        feed(block);
    }
    feed(silence);
    feed(silence);
    return keys;
}

std::string DecodeKeys(const TSignal &signal, bool agc, bool strict) {
    TMemoHost host;
    host.Agc = agc;
    TDecodingEngine engine(host);
    engine.SetStrict(strict);
    return FeedBlocks(engine, ToBlocks(ToPcm(signal)));
}
