// A key's tones within their groups, for strict mode: the key's row tone must
// stand out among the four row tones, and its column tone among the four column tones.
// Speech that happens to hold two keypad tones has harmonics every 100 to 250 Hz,
// so a neighbouring keypad tone of the same group is rarely far below them.
#pragma once

#include <array>

constexpr double GroupMargin = 0.31622776601683794;       // 10^-0.5: each other tone 5 dB below
constexpr double CleanGroupMargin = 0.063095734448019331; // 10^-1.2: each other tone 12 dB below

// The key found by groups rather than by the ranking of all eight tones, in the detector's eight
// levels (amplitudes): its row tone 10 dB above the other three row tones, its column tone 10 dB
// above the other three column tones, and the column tone from 12 dB below the row tone to 10 dB
// above it; ' ' when no key stands out so. A codec that weakens a key's column tone leaves a
// speech harmonic beside the row tone stronger than it, where the ranking sees no key.
char KeyByGroups(const std::array<double, 8> &levels);
// True when a key's column tone of amplitude column lies from 12 dB below its row tone of
// amplitude row to 10 dB above it: the twist strict mode takes where the ranking did not judge it.
bool TwistAccepted(double row, double column);
// The powers of the eight keypad tones in 1024 samples already Hann-windowed (any common scale).
std::array<double, 8> GroupPowers(const double *windowed);
// True when a tone of key's row group or column group other than the key's own comes within
// margin (a power ratio) of it, in the eight powers.
bool RivalInGroups(const std::array<double, 8> &powers, char key, double margin);
