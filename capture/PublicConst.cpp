// The capture globals shared by the recording control and the device list.
#include "capture/PublicConst.h"

WAVEFORMATEX WaveFormat{};
std::int32_t WaveInDeviceIndex = 0;

void FillWaveFormat() {
    WaveFormat.wFormatTag = WAVE_FORMAT_PCM;
    WaveFormat.wBitsPerSample = 16;
    WaveFormat.nChannels = 1;
    WaveFormat.nSamplesPerSec = 48000;
    // Derived from the fields above, so that changing one of them keeps the record whole.
    WaveFormat.nBlockAlign = static_cast<WORD>(
        static_cast<unsigned>(WaveFormat.nChannels * WaveFormat.wBitsPerSample) >> 3);
    WaveFormat.nAvgBytesPerSec =
        (WaveFormat.nChannels * WaveFormat.nSamplesPerSec * WaveFormat.wBitsPerSample) >> 3;
    WaveFormat.cbSize = 0;
}
