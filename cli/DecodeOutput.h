// What ombrel-decode prints, as one interface fed by events: the keys the
// engine writes, their measurements, the lines it closes and each block it
// handles. Each output (transcript, trace, measure, JSON) is one class of its
// own; the decoder tells every event and an output takes those it shows.
#pragma once

#include "cli/Stamp.h"

#include "dsp/DecodingEngine.h"
#include "dsp/measure/KeyMeasure.h"

#include <cstdint>

// A block the engine has handled.
struct TBlockDone {
    std::int64_t Index;         // the block's number, from 0 at the start of the input
    const TBlockReport &Report; // what the engine did with it
    bool KeysSounding;          // a written key is still being measured
};

class TDecodeOutput {
  public:
    virtual ~TDecodeOutput() = default;

    // True when the output takes KeyMeasured: only then are the written keys followed.
    virtual bool MeasuresKeys() const { return false; }
    // Before the first block.
    virtual void Begin() {}
    // The engine wrote a key at the given time.
    virtual void KeyWritten(char /*key*/, const TStamp & /*time*/) {}
    // A written key's tones have ended; once per writing, in the order the tones end.
    virtual void KeyMeasured(const TKeyMeasurement & /*measured*/) {}
    // The open line was closed with the stamp.
    virtual void LineClosed(const TStamp & /*stamp*/) {}
    // A block has been handled; comes after its keys, lines and measurements.
    virtual void BlockDone(const TBlockDone & /*block*/) {}
    // After the last block.
    virtual void End() {}
};
