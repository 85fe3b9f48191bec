// The wave-in devices as the device window and ombrel-decode list them: one
// entry a device, its number, " : " and its name, or "Unsupported Device" for
// a device that cannot record in the format asked for. Inline, so that the
// wave-in calls are made from the program's own code and its driver serves them.
#pragma once

#include "platform/wavein/WaveIn.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

inline const std::string UnsupportedDevice = "Unsupported Device"; // such a device's name
inline const std::string DeviceNumberSeparator = " : "; // between an entry's number and name

// The entry of device number with name.
inline std::string DeviceEntry(std::int32_t number, const std::string &name) {
    return std::to_string(number) + DeviceNumberSeparator + name;
}

// A device's name as its entry shows it: szPname up to its first NUL, at most 32 characters.
inline std::string DeviceName(const WAVEINCAPSA &caps) {
    return std::string(caps.szPname, strnlen(caps.szPname, sizeof caps.szPname));
}

// One entry per wave-in device, in their order: its name where its caps can be read and it
// takes format (asked without opening it), else UnsupportedDevice.
inline std::vector<std::string> DeviceEntries(const WAVEFORMATEX &format) {
    std::vector<std::string> entries;
    const auto count = static_cast<std::int32_t>(waveInGetNumDevs());
    for (std::int32_t i = 0; i < count; ++i) {
        const auto device = static_cast<UINT>(i);
        std::string name = UnsupportedDevice;
        WAVEINCAPSA caps{};
        if (waveInGetDevCapsA(device, &caps, sizeof caps) == MMSYSERR_NOERROR &&
            waveInOpen(nullptr, device, &format, 0, 0, WAVE_FORMAT_QUERY) == MMSYSERR_NOERROR) {
            name = DeviceName(caps);
        }
        entries.push_back(DeviceEntry(i, name));
    }
    return entries;
}
