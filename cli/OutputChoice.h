// The outputs of ombrel-decode by the option that chooses each: the one table
// to extend when an output is added. Without such an option the transcript
// is printed.
#pragma once

#include "cli/DecodeOutput.h"
#include "cli/OutputText.h"

#include <memory>
#include <span>
#include <string>

// What every output is made with.
struct TOutputSetup {
    TOutputText &Out;  // where it writes
    bool Strict;       // the engine runs in strict mode
    TInputLabel Label; // which input and channel it shows
};

// Makes an output of one kind, for one input's stream.
using TOutputMaker = std::unique_ptr<TDecodeOutput> (*)(const TOutputSetup &);

// An output that replaces the transcript.
struct TOutputChoice {
    const char *Option; // e.g. "--trace"
    TOutputMaker Make;  // makes it
};

// The outputs that replace the transcript, in the order the usage lists them.
std::span<const TOutputChoice> OutputChoices();
// The maker of the output that option chooses, or of the transcript for "".
TOutputMaker ChooseOutput(const std::string &option);
