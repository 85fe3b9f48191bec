// The real capture drivers, each usable on its own: the program's driver is
// chosen by linking (one of the targets in this folder's CMakeLists.txt).
#pragma once

#include "platform/wavein/WaveInDriver.h"

// The desktop's sound server (PulseAudio, or PipeWire's pulse service) through libpulse.
TWaveInDriver &PulseWaveIn();
// Whether the last listing of PulseWaveIn() found no sound server at all (not a slow one).
bool PulseServerAbsent();
// ALSA and JACK devices through PortAudio.
TWaveInDriver &PortAudioWaveIn();
