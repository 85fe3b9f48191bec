// ombrel-decode: the decoding engine on a sound file or a raw PCM stream.
#include "cli/DecodeOptions.h"
#include "cli/DecodeOutput.h"
#include "cli/SoundInput.h"

#include "dsp/DecodingEngine.h"

#include <unistd.h>

#include <cstdio>
#include <exception>

#ifndef OMBREL_VERSION
#error "the build passes OMBREL_VERSION"
#endif

namespace {

int Fail(const std::string &message, int status) {
    std::fprintf(stderr, "ombrel-decode: %s\n", message.c_str());
    return status;
}

// Feeds every sample, the last block padded with zeros, then silence until the
// last key is written, measured and its line stamped. Returns a read problem, or "".
std::string Decode(TSoundInput &input, TDecodeOutput &output, TDecodingEngine &engine) {
    std::string problem;
    TBlockSamples block{};
    for (;;) {
        std::size_t got = 0;
        try {
            got = input.Read(block.data(), block.size());
        } catch (const TInputError &error) {
            problem = error.what();
        }
        if (got == 0) {
            break;
        }
        std::fill(block.begin() + static_cast<std::ptrdiff_t>(got), block.end(), 0);
        output.Feed(engine, block);
        if (got < block.size() || !problem.empty()) {
            break;
        }
    }
    const TBlockSamples silence{};
    do {
        output.Feed(engine, silence);
    } while (engine.StampPending() || !output.Settled());
    return problem.empty() ? input.ProblemAtEnd() : problem;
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
        const bool fromFile = options->Input != "-";
        const auto input =
            fromFile ? TSoundInput::OpenFile(options->Input)
                     : TSoundInput::OpenRaw(STDIN_FILENO, options->Rate, options->Channels);
        const TOutputKind kind = options->Measure ? TOutputKind::Measure
                                 : options->Trace ? TOutputKind::Trace
                                                  : TOutputKind::Transcript;
        TDecodeOutput output(stdout, options->Agc, options->WallClock || !fromFile, kind,
                             options->Strict);
        TDecodingEngine engine(output);
        engine.SetStrict(options->Strict);
        output.Begin();
        const std::string problem = Decode(*input, output, engine);
        output.End();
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
