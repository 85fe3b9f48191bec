// The block every stage of the signal chain works on: 1024 signed 16-bit mono
// samples at 48000 samples per second, 21.3 ms of sound.
#pragma once

#include <array>
#include <cstdint>

constexpr int BlockSamples = 1024;             // samples per block
constexpr int BlockBytes = BlockSamples * 2;   // bytes of one capture buffer
constexpr double BlockRate = 48000.0;          // samples per second of every block
constexpr double FullScale = 29000.0;          // magnitude processed samples are scaled to
constexpr double TwoPi = 6.283185307179586477; // the turn of a phase in one period

using TBlockSamples = std::array<std::int16_t, BlockSamples>; // one block of samples
