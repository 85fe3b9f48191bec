// The PortAudio driver's own promise beyond the contract: its devices are
// PortAudio's input devices in PortAudio's order under PortAudio's names,
// fitted to the caps field.
#include "platform/wavein/DeviceNames.h"
#include "platform/wavein/WaveIn.h"

#include <gtest/gtest.h>
#include <portaudio.h>

#include <string>
#include <vector>

namespace {

TEST(PortAudioDriver, DevicesArePortAudioInputsInOrder) {
    const UINT count = waveInGetNumDevs(); // the driver initialises PortAudio first
    ASSERT_EQ(Pa_Initialize(), paNoError);
    std::vector<std::string> inputs;
    std::string preferred;
    for (PaDeviceIndex i = 0; i < Pa_GetDeviceCount(); ++i) {
        const PaDeviceInfo *info = Pa_GetDeviceInfo(i);
        if (info->maxInputChannels <= 0)
            continue;
        inputs.push_back(info->name);
        if (i == Pa_GetDefaultInputDevice())
            preferred = std::to_string(inputs.size() - 1);
    }
    Pa_Terminate();
    inputs = FitDeviceNames(inputs);
    if (!preferred.empty())
        preferred = inputs[std::stoul(preferred)];

    ASSERT_EQ(count, inputs.size());
    for (UINT device = 0; device < count; ++device) {
        WAVEINCAPSA caps{};
        ASSERT_EQ(waveInGetDevCapsA(device, &caps, sizeof caps), MMSYSERR_NOERROR);
        EXPECT_EQ(std::string(caps.szPname), inputs[device]);
    }
    WAVEINCAPSA caps{};
    ASSERT_EQ(waveInGetDevCapsA(WAVE_MAPPER, &caps, sizeof caps), MMSYSERR_NOERROR);
    EXPECT_EQ(std::string(caps.szPname), preferred);
}

} // namespace
