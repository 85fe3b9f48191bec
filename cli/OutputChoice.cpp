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
         return std::make_unique<TTraceOutput>(s.Out, s.Label, s.Strict);
     }},
    {"--measure",
     [](const TOutputSetup &s) -> std::unique_ptr<TDecodeOutput> {
         return std::make_unique<TMeasureOutput>(s.Out, s.Label);
     }},
    {"--json",
     [](const TOutputSetup &s) -> std::unique_ptr<TDecodeOutput> {
         return std::make_unique<TJsonOutput>(s.Out, s.Label);
     }},
};

} // namespace

std::span<const TOutputChoice> OutputChoices() { return Choices; }

TOutputMaker ChooseOutput(const std::string &option) {
    for (const TOutputChoice &choice : Choices) {
        if (option == choice.Option)
            return choice.Make;
    }
    return [](const TOutputSetup &s) -> std::unique_ptr<TDecodeOutput> {
        return std::make_unique<TTranscriptOutput>(s.Out, s.Label);
    };
}
