// The engine's host in ombrel-decode. Keys come from the engine's report of
// each block; a line closed is noted when the engine asks for its stamp,
// together with how many of the block's keys came before it, so that the
// events keep the transcript's order.
#include "cli/Decoder.h"

#include <span>

TDecoder::TDecoder(TDecodeOutput &output, bool agc, bool wallClock, bool strict)
    : Output(output), Agc(agc), WallClock(wallClock), Engine(*this) {
    Engine.SetStrict(strict);
    if (Output.MeasuresKeys())
        Measure = std::make_unique<TKeyMeasure>();
}

void TDecoder::Feed(const TBlockSamples &block) {
    ++Blocks;
    Closed.reset();
    Engine.ProcessBlock(std::as_bytes(std::span(block)));
    const TBlockReport &report = Engine.LastBlock();
    for (int k = 0; k < report.KeyCount; ++k) {
        if (Closed && ClosedAfter == k) {
            Output.LineClosed(*Closed);
            Closed.reset();
        }
        Output.KeyWritten(report.Keys[k].Key, Now());
    }
    if (Closed)
        Output.LineClosed(*Closed);
    if (Measure) {
        for (const TKeyMeasurement &m : Measure->Feed(block, report))
            Output.KeyMeasured(m);
    }
    Output.BlockDone({Blocks - 1, report, Measure && !Measure->Settled()});
}

void TDecoder::Finish() {
    const TBlockSamples silence{};
    do {
        Feed(silence);
    } while (Engine.StampPending() || (Measure && !Measure->Settled()));
}

std::string TDecoder::StampText() {
    Closed = Now();
    ClosedAfter = Engine.LastBlock().KeyCount;
    return Closed->Text;
}

TStamp TDecoder::Now() const {
    return WallClock ? WallClockStamp() : TStamp{FilePositionText(Blocks), ""};
}
