// The real capture drivers, each usable on its own: the program's driver is
// chosen by linking (one of the targets in this folder's CMakeLists.txt).
#pragma once

#include "platform/wavein/WaveInDriver.h"

// The desktop's sound server (PulseAudio, or PipeWire's pulse service) through libpulse.
TWaveInDriver &PulseWaveIn();
// Whether a sound server answered a listing of PulseWaveIn(); a slow one keeps its answer.
bool PulseServerAnswered();
// ALSA and JACK devices through PortAudio.
TWaveInDriver &PortAudioWaveIn();
