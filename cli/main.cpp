// ombrel-decode: the decoding engine on a sound file, a raw PCM stream or a
// capture device.
#include "cli/DecodeOptions.h"
#include "cli/DecodeOutput.h"
#include "cli/LiveInput.h"
#include "cli/SoundInput.h"

#include "dsp/DecodingEngine.h"

#include <unistd.h>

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

// Feeds silence until the last key is written, measured and its line stamped.
void Finish(TDecodeOutput &output, TDecodingEngine &engine) {
    // At least one silent block is needed: outside strict mode the engine analyses the block
    // before the newest, so the last real block is ranked only when another follows. The stamp
    // then needs 51 blocks without a written key, about 1.1 s of sound.
    const TBlockSamples silence{};
    do {
        output.Feed(engine, silence);
    } while (engine.StampPending() || !output.Settled());
}

// Feeds every sample, the last block padded with zeros, then finishes. Returns a read
// problem, or "".
std::string Decode(TSoundInput &input, TDecodeOutput &output, TDecodingEngine &engine) {
    std::string problem;
    TBlockSamples block{};
    for (;;) {
        // Reset on each pass, so a Read that throws leaves 0 here and ends the loop; the message
        // is kept and the sound already fed still gets its finish.
        std::size_t got = 0;
        try {
            got = input.Read(block.data(), block.size());
        } catch (const TInputError &error) {
            problem = error.what();
        }
        if (got == 0) {
            break;
        }
        // The block is reused, so without this the tail of the previous one would be decoded
        // again. With 1500 samples the second block holds 476 and gets 548 zeros.
        std::fill(block.begin() + static_cast<std::ptrdiff_t>(got), block.end(), 0);
        output.Feed(engine, block);
        if (got < block.size() || !problem.empty()) {
            break;
        }
    }
    Finish(output, engine);
    return problem.empty() ? input.ProblemAtEnd() : problem;
}

// Feeds the device's blocks until a stop signal, then finishes; says on standard error when
// the device goes and comes back. Ends early, quietly, when standard output has closed.
void DecodeLive(TLiveInput &input, TDecodeOutput &output, TDecodingEngine &engine) {
    TBlockSamples block{};
    for (;;) {
        switch (input.Next(block)) {
        case TLiveEvent::Block:
            output.Feed(engine, block);
            // Returning here skips Finish and End, as there is no one left to write to.
            if (!output.Good())
                return;
            break;
        case TLiveEvent::DeviceLost:
            std::fputs("ombrel-decode: the capture device is gone; listening for it to come "
                       "back\n",
                       stderr);
            break;
        case TLiveEvent::DeviceBack:
            std::fputs("ombrel-decode: the capture device is back\n", stderr);
            break;
        case TLiveEvent::OutputClosed:
            return;
        case TLiveEvent::Stop:
            Finish(output, engine);
            output.End();
            return;
        }
    }
}

TOutputKind OutputKind(const TDecodeOptions &options) {
    // The first option set wins: Trace together with Json gives Trace.
    return options.Measure ? TOutputKind::Measure
           : options.Trace ? TOutputKind::Trace
           : options.Json  ? TOutputKind::Json
                           : TOutputKind::Transcript;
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
    try {
        if (options->ListDevices) {
            for (const std::string &entry : LiveDeviceEntries())
                std::printf("%s\n", entry.c_str());
            // Output is buffered, so a failed write may show only at the flush.
            return std::fflush(stdout) == 0 ? 0 : Fail("cannot write to standard output", 1);
        }
        if (options->Live) {
            TLiveInput input(ChooseLiveDevice(options->Device, LiveDeviceEntries()));
            TDecodeOutput output(stdout, options->Agc, true, OutputKind(*options), options->Strict);
            // The engine keeps a reference to the output, so the output must be declared first and
            // outlive it.
            TDecodingEngine engine(output);
            engine.SetStrict(options->Strict);
            output.Begin();
            // A reader that has gone wants nothing more, not even an error: status 0.
            DecodeLive(input, output, engine);
            return 0;
        }
        const bool fromFile = options->Input != "-";
        const auto input =
            fromFile ? TSoundInput::OpenFile(options->Input)
                     : TSoundInput::OpenRaw(STDIN_FILENO, options->Rate, options->Channels);
        TDecodeOutput output(stdout, options->Agc, options->WallClock || !fromFile,
                             OutputKind(*options), options->Strict);
        TDecodingEngine engine(output);
        engine.SetStrict(options->Strict);
        output.Begin();
        const std::string problem = Decode(*input, output, engine);
        output.End();
        // Tested after End so that its writes count too; a write failure hides any input problem.
        if (!output.Good()) {
            return Fail("cannot write to standard output", 1);
        }
        if (!problem.empty()) {
            return Fail(problem, 1);
        }
    } catch (const TInputError &e) {
        return Fail(e.what(), 1);
    } catch (const std::exception &e) {
        return Fail(e.what(), 1);
    }
    return 0;
}
