// The program's driver beside a PulseAudio server: the server's capture
// sources are the devices, by their descriptions, the default source first;
// the list is read again at each count, so sources and servers that come
// later are seen by the next listing.
#include "platform/wavein/WaveIn.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr WAVEFORMATEX Mono48k16{WAVE_FORMAT_PCM, 1, 48000, 96000, 2, 16, 0};

// Runs a shell command; returns its output without the last line break.
std::string Shell(const std::string &command) {
    std::string output;
    if (FILE *pipe = popen((command + " 2>/dev/null").c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe) != nullptr)
            output += buffer;
        pclose(pipe);
    }
    while (!output.empty() && output.back() == '\n')
        output.pop_back();
    return output;
}

std::vector<std::string> Names() {
    std::vector<std::string> names;
    const UINT count = waveInGetNumDevs();
    for (UINT device = 0; device < count; ++device) {
        WAVEINCAPSA caps{};
        EXPECT_EQ(waveInGetDevCapsA(device, &caps, sizeof caps), MMSYSERR_NOERROR);
        names.push_back(caps.szPname);
    }
    return names;
}

TEST(DesktopDriver, EverySourceByItsDescriptionTheDefaultFirst) {
    ASSERT_NE(std::getenv("OMBREL_PULSE_CONTROL"), nullptr)
        << "run beside tests/support/run-with-pulse.sh";
    std::vector<std::string> modules;
    for (const char *sink : {"kitchen", "radio", "scanner"}) {
        const std::string description = std::string("Receiver_") + sink;
        modules.push_back(Shell(std::string("pactl load-module module-null-sink sink_name=") +
                                sink + " sink_properties=device.description=" + description));
    }
    Shell("pactl set-default-source radio.monitor");

    const std::vector<std::string> names = Names();
    ASSERT_EQ(names.size(), 4u); // the test server's own sink, and the three
    EXPECT_EQ(names[0], "Monitor of Receiver_radio");
    EXPECT_EQ(std::vector<std::string>(names.begin() + 1, names.end()),
              (std::vector<std::string>{"Monitor of DTMF_Test", "Monitor of Receiver_kitchen",
                                        "Monitor of Receiver_scanner"}));
    WAVEINCAPSA caps{};
    ASSERT_EQ(waveInGetDevCapsA(WAVE_MAPPER, &caps, sizeof caps), MMSYSERR_NOERROR);
    EXPECT_EQ(std::string(caps.szPname), names[0]);
    for (UINT device = 0; device < names.size(); ++device)
        EXPECT_EQ(waveInOpen(nullptr, device, &Mono48k16, 0, 0, WAVE_FORMAT_QUERY), 0u);

    // A source that went says so, under its old number, until the list is read again.
    Shell("pactl unload-module " + modules[2]);
    EXPECT_EQ(waveInOpen(nullptr, 3, &Mono48k16, 0, 0, WAVE_FORMAT_QUERY), MMSYSERR_BADDEVICEID);
    EXPECT_EQ(Names().size(), 3u);
    for (std::size_t i = 0; i < 2; ++i)
        Shell("pactl unload-module " + modules[i]);
    Shell("pactl set-default-source dtmf.monitor");
    EXPECT_EQ(Names(), (std::vector<std::string>{"Monitor of DTMF_Test"}));
}

TEST(DesktopDriver, AServerStartedLaterIsSeenByTheNextListing) {
    const char *control = std::getenv("OMBREL_PULSE_CONTROL");
    ASSERT_NE(control, nullptr) << "run beside tests/support/run-with-pulse.sh";
    Shell(std::string(control) + " kill");
    HWAVEIN handle = reinterpret_cast<HWAVEIN>(0x5);
    waveInGetNumDevs(); // no sound server: whatever PortAudio finds, here nothing
    EXPECT_NE(waveInOpen(&handle, 0, &Mono48k16, 0, 0, WAVE_FORMAT_QUERY), WAVERR_BADFORMAT);

    Shell(std::string(control) + " start");
    EXPECT_EQ(Names(), (std::vector<std::string>{"Monitor of DTMF_Test"}));
}

} // namespace
