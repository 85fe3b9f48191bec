// The program's driver when it links PortAudio alone.
#include "platform/wavein/Drivers.h"

TWaveInDriver &WaveInDriver() { return PortAudioWaveIn(); }
