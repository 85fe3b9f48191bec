// What the programs say on standard error, after their name, when the capture
// device (or its sound server) goes away and when sound comes from it again.
#pragma once

constexpr const char *DeviceGoneText = "the capture device is gone; listening for it to come back";
constexpr const char *DeviceBackText = "the capture device is back";
