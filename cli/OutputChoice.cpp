// Which output each option makes.
#include "cli/OutputChoice.h"

#include "cli/JsonOutput.h"
#include "cli/MeasureOutput.h"
#include "cli/TraceOutput.h"
#include "cli/TranscriptOutput.h"

namespace {

const TOutputChoice Choices[] = {
    {"--trace",
     [](const TOutputSetup &s) -> std::unique_ptr<TDecodeOutput> {
         return std::make_unique<TTraceOutput>(s.Out, s.Strict);
     }},
    {"--measure",
     [](const TOutputSetup &s) -> std::unique_ptr<TDecodeOutput> {
         return std::make_unique<TMeasureOutput>(s.Out);
     }},
    {"--json",
     [](const TOutputSetup &s) -> std::unique_ptr<TDecodeOutput> {
         return std::make_unique<TJsonOutput>(s.Out);
     }},
};

} // namespace

std::span<const TOutputChoice> OutputChoices() { return Choices; }

std::unique_ptr<TDecodeOutput> MakeOutput(const std::string &option, const TOutputSetup &setup) {
    for (const TOutputChoice &choice : Choices) {
        if (option == choice.Option)
            return choice.Make(setup);
    }
    return std::make_unique<TTranscriptOutput>(setup.Out);
}
