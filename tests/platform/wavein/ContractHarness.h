// What the wave-in contract suite needs from the driver under test beyond
// the calls themselves: a way to make sound arrive on the default device, to
// let time pass, and to take the device away. One definition per driver.
#pragma once

#include <cstdint>
#include <vector>

// Before each test: a default device that captures what is played.
void HarnessSetUp();
// After each test: stops whatever still plays.
void HarnessTearDown();
// Starts the samples (48000 Hz mono) sounding on the default device; returns at once.
void HarnessPlay(std::vector<std::int16_t> samples);
// Lets some time pass, as a wait loop does between dispatches.
void HarnessPump();
// The default device goes away while it may be capturing.
void HarnessLoseDevice();
// The device lost comes back under the same name.
void HarnessReturnDevice();
