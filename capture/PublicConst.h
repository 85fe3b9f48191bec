// The capture globals shared by the recording control and the device list: the
// format every capture open asks for, and the device to record from.
#pragma once

#include "platform/wavein/WaveIn.h"

#include <cstdint>

extern WAVEFORMATEX WaveFormat;        // the capture format: PCM, mono, 48000 /s, 16 bits
extern std::int32_t WaveInDeviceIndex; // device to record from; -1 reads as WAVE_MAPPER

// Writes WaveFormat's fields in order (tag, bits, channels, rate, then the two derived ones
// computed from those before them, then the extra size).
void FillWaveFormat();
