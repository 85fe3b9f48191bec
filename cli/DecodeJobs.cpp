// The workers of ombrel-decode: each takes the next input from the list,
// decodes it from its own start with engines of its own, and hands its text
// to the ordered output. The calling thread is one of them.
#include "cli/DecodeJobs.h"

#include "cli/Decoder.h"
#include "cli/OrderedOutput.h"
#include "cli/SoundInput.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <thread>
#include <vector>

namespace {

// One stream of an input (its mix, or one channel) decoded into its own output.
struct TStreamDecode {
    TOrderedText Text;                     // where the output writes
    std::unique_ptr<TDecodeOutput> Output; // what is printed
    std::unique_ptr<TDecoder> Decoder;     // the engine and its host
};

// What every worker shares.
struct TWork {
    const TDecodeOptions &Options;
    TOutputMaker Make;
    bool Labelled;            // lines and objects say their file
    TInputList &Inputs;       // the names not taken yet
    std::mutex InputsLock;    // guards Inputs and InputsEnded
    bool InputsEnded = false; // the list is at its end, or could not be read on
    TOrderedOutput Ordered;   // standard output in the inputs' order
};

// Decodes the input, at place in the order; returns a read problem, or "".
std::string DecodeInput(TWork &work, const TInputName &named, std::size_t place) {
    const std::string &name = named.Name;
    const TDecodeOptions &options = work.Options;
    const bool raw = named.StandardInput;
    const auto input =
        raw ? TSoundInput::OpenRaw(STDIN_FILENO, options.Rate, options.Channels, options.Channel)
            : TSoundInput::OpenFile(name, options.Channel);
    const auto streams = static_cast<std::size_t>(input->Streams());
    std::vector<std::unique_ptr<TStreamDecode>> decodes;
    for (std::size_t s = 0; s < streams; ++s) {
        TInputLabel label;
        if (work.Labelled)
            label.File = name;
        if (options.Channel.Each)
            label.Channel = static_cast<int>(s) + 1;
        auto &d = *decodes.emplace_back(new TStreamDecode{{work.Ordered, place, s}, {}, {}});
        d.Output = work.Make({d.Text, options.Strict, label});
        d.Decoder = std::make_unique<TDecoder>(*d.Output, options.Agc, options.WallClock || raw,
                                               options.Strict);
        d.Output->Begin();
    }
    // Every sample, the last block padded with zeros.
    std::string problem;
    std::vector<std::int16_t> frames(BlockSamples * streams);
    TBlockSamples block{};
    for (;;) {
        std::size_t got = 0;
        try {
            got = input->Read(frames.data(), BlockSamples);
        } catch (const TInputError &error) {
            problem = error.what();
        }
        if (got == 0)
            break;
        for (std::size_t s = 0; s < streams; ++s) {
            for (std::size_t i = 0; i < got; ++i)
                block[i] = frames[i * streams + s];
            std::fill(block.begin() + static_cast<std::ptrdiff_t>(got), block.end(), 0);
            decodes[s]->Decoder->Feed(block);
        }
        if (got < BlockSamples || !problem.empty())
            break;
    }
    for (const auto &d : decodes) {
        d->Decoder->Finish();
        d->Output->End();
    }
    return problem.empty() ? input->ProblemAtEnd() : problem;
}

// Takes inputs and decodes them until none is left.
void Work(TWork &work) {
    for (;;) {
        TInputName name;
        std::size_t place = 0;
        std::string listProblem;
        {
            const std::lock_guard lock(work.InputsLock);
            if (work.InputsEnded)
                return;
            try {
                const auto next = work.Inputs.Next();
                if (!next) {
                    work.InputsEnded = true;
                    return;
                }
                name = *next;
            } catch (const TInputError &error) {
                work.InputsEnded = true;
                listProblem = error.what();
            }
            place = work.Ordered.Take();
        }
        std::string problem = listProblem;
        if (problem.empty()) {
            try {
                problem = DecodeInput(work, name, place);
            } catch (const std::exception &error) {
                problem = error.what();
            }
        }
        work.Ordered.Finish(place, problem);
    }
}

} // namespace

int UsableProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return std::max(1, CPU_COUNT(&set));
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

bool DecodeInputs(const TDecodeOptions &options, TInputList &inputs, TOutputMaker make) {
    const auto jobs =
        static_cast<std::size_t>(options.Jobs > 0 ? options.Jobs : UsableProcessors());
    // Four inputs a job may wait their turn: room to go on past a long one, and a bound.
    TWork work{options, make, LabelsFiles(options), inputs, {}, false, TOrderedOutput(4 * jobs)};
    std::vector<std::thread> helpers;
    for (std::size_t j = 1; j < jobs; ++j)
        helpers.emplace_back(Work, std::ref(work));
    Work(work);
    for (std::thread &helper : helpers)
        helper.join();
    return !work.Ordered.AnyFailed();
}
