// ombrel-decode on files and raw streams: every input with an engine of its
// own (one per channel with --each-channel), several at a time, their outputs
// written in the order the inputs were given.
#pragma once

#include "cli/DecodeOptions.h"
#include "cli/InputList.h"
#include "cli/OutputChoice.h"

// The processors this process may run on.
int UsableProcessors();

// Decodes every input of the list as options say, options.Jobs at a time (0: one per usable
// processor), each stream into an output that make makes; an input that cannot be read in full
// is one line on standard error. True when every input was read in full.
bool DecodeInputs(const TDecodeOptions &options, TInputList &inputs, TOutputMaker make);
