// The outputs of ombrel-decode by the option that chooses each: the one table
// to extend when an output is added. Without such an option the transcript
// is printed.
#pragma once

#include "cli/DecodeOutput.h"

#include <cstdio>
#include <memory>
#include <span>
#include <string>

// What every output is made with.
struct TOutputSetup {
    std::FILE *Out; // where it writes
    bool Strict;    // the engine runs in strict mode
};

// An output that replaces the transcript.
struct TOutputChoice {
    const char *Option;                                           // e.g. "--trace"
    std::unique_ptr<TDecodeOutput> (*Make)(const TOutputSetup &); // makes it
};

// The outputs that replace the transcript, in the order the usage lists them.
std::span<const TOutputChoice> OutputChoices();
// The output that option chooses, or the transcript for "".
std::unique_ptr<TDecodeOutput> MakeOutput(const std::string &option, const TOutputSetup &setup);
