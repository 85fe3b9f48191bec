// Scaling and truncation of one filtered block.
#include "dsp/BlockHandler.h"

#include <cmath>

std::int16_t TruncateToSample(double v) {
    const auto wide = static_cast<std::int64_t>(v);
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(wide & 0xFFFF));
}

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

std::int32_t TBlockHandler::Process(const TBlockSamples &raw, bool agc, TBlockSamples &out) {
    Filter.Apply(raw, Filtered);
    return ScaleBlock(Filtered, agc, out);
}
