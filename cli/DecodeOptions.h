// The command line of ombrel-decode.
#pragma once

#include "cli/SoundInput.h"

#include <optional>
#include <string>
#include <vector>

struct TDecodeOptions {
    std::vector<std::string> Inputs; // sound files, "-" for raw PCM on standard input; none: "-"
    std::string FilesFrom;           // --files-from: a file naming more inputs, "-" for standard
                                     // input; "" for none
    int Jobs = 0;                    // inputs decoded at a time; 0: one per usable processor
    TChannelChoice Channel;          // the channels decoded: mixed, one, or each on its own
    int Rate = 48000;                // samples per second of raw input
    int Channels = 1;                // interleaved channels of raw input
    bool RawFormatGiven = false;     // --rate or --channels appeared
    bool Agc = false;                // automatic scaling instead of the fixed scale
    std::string Output;              // the option of the output printed instead of the transcript
    bool WallClock = false;          // stamp files with the local time, not the position
    bool Strict = false;             // reject keys that sound with a strong third component
    bool Live = false;               // --device: record a capture device instead of reading input
    std::string Device;              // the device's number or (part of its) name; "" for device 0
    bool ListDevices = false;        // print the capture devices and stop
    bool Help = false;               // print the usage and stop
    bool Version = false;            // print the version and stop
};

// True when each input's lines and objects say which input they come from: several inputs,
// or any from a list.
bool LabelsFiles(const TDecodeOptions &options);

// The options of args (without the program name), or nullopt and a one-line error.
std::optional<TDecodeOptions> ParseDecodeOptions(const std::vector<std::string> &args,
                                                 std::string &error);
// The text of --help.
std::string DecodeUsage();
