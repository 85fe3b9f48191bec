// The block handler and detector written plainly, straight from their
// definitions: ForwardFFT, InverseFFT and ToneLevel, nothing cached. The
// engine's faster chain must agree with it exactly.
#pragma once

#include "dsp/Block.h"

#include <array>
#include <vector>

// The real part of the plain FFT filter of a block: forward, bins 44..1023 cleared, inverse.
std::array<double, BlockSamples> ReferenceFilter(const TBlockSamples &raw);

// The plain chain's state and its view of one block.
class TReferenceChain {
  public:
    // Processes one block; returns the character detected in the block before it.
    char ProcessBlock(const TBlockSamples &raw, bool agc);

    TBlockSamples Previous{}; // processed samples of the block before the newest
    TBlockSamples Current{};  // processed samples of the newest block
    std::int32_t Peak = 0;    // the level of the newest block
};
