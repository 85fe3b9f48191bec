// ombrel-decode: the decoding engine on sound files, a raw PCM stream or a
// capture device.
#include "capture/DeviceState.h"
#include "cli/DecodeJobs.h"
#include "cli/DecodeOptions.h"
#include "cli/Decoder.h"
#include "cli/InputList.h"
#include "cli/LiveInput.h"
#include "cli/OutputChoice.h"
#include "cli/OutputText.h"

#include <cstdio>
#include <exception>

#ifndef OMBREL_VERSION
#error "the build passes OMBREL_VERSION"
#endif

namespace {

// Turns the command line into one run of the engine and an exit status. The options are parsed
// first, and help, version and the device list end the run before any engine exists. Otherwise
// sound goes block by block through the output's Feed into the engine, and once it ends, silence
// pushes out the last key and its stamp before the output is closed. Status 2 means bad options, 1
// a failure while running and 0 success, which includes a live reader that has gone.
int Fail(const std::string &message, int status) {
    std::fprintf(stderr, "ombrel-decode: %s\n", message.c_str());
    return status;
}

// Feeds the device's blocks until a stop signal, then finishes; says on standard error when
// the device goes and comes back. Ends early, quietly, when standard output has closed.
void DecodeLive(TLiveInput &input, TDecoder &decoder, TDecodeOutput &output) {
    TBlockSamples block{};
    for (;;) {
        switch (input.Next(block)) {
        case TLiveEvent::Block:
            decoder.Feed(block);
            if (std::ferror(stdout))
                return;
            break;
        case TLiveEvent::DeviceLost:
            std::fprintf(stderr, "ombrel-decode: %s\n", DeviceGoneText);
            break;
        case TLiveEvent::DeviceBack:
            std::fprintf(stderr, "ombrel-decode: %s\n", DeviceBackText);
            break;
        case TLiveEvent::OutputClosed:
            return;
        case TLiveEvent::Stop:
            decoder.Finish();
            output.End();
            return;
        }
    }
}

} // namespace

int main(int argc, char **argv) {
    std::string error;
    const auto options = ParseDecodeOptions(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options) {
        return Fail(error, 2);
    }
    if (options->Help) {
        std::fputs(DecodeUsage().c_str(), stdout);
        return 0;
    }
    if (options->Version) {
        std::printf("ombrel-decode %s\n", OMBREL_VERSION);
        return 0;
    }
    // The one place where the output is chosen.
    const TOutputMaker make = ChooseOutput(options->Output);
    try {
        if (options->ListDevices) {
            for (const std::string &entry : LiveDeviceEntries())
                std::printf("%s\n", entry.c_str());
            return std::fflush(stdout) == 0 ? 0 : Fail("cannot write to standard output", 1);
        }
        if (options->Live) {
            TLiveInput input(ChooseLiveDevice(options->Device, LiveDeviceEntries()));
            TStandardOutputText text;
            const auto output = make({text, options->Strict, {}});
            TDecoder decoder(*output, options->Agc, true, options->Strict);
            output->Begin();
            // A reader that has gone wants nothing more, not even an error: status 0.
            DecodeLive(input, decoder, *output);
            return 0;
        }
        const bool none = options->Inputs.empty() && options->FilesFrom.empty();
        TInputList inputs(none ? std::vector<std::string>{"-"} : options->Inputs,
                          options->FilesFrom);
        const bool allRead = DecodeInputs(*options, inputs, make);
        if (std::ferror(stdout)) {
            return Fail("cannot write to standard output", 1);
        }
        if (!allRead) {
            return 1;
        }
    } catch (const std::exception &e) { // TInputError among them, worded for the user
        return Fail(e.what(), 1);
    }
    return 0;
}
