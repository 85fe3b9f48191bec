// ombrel-decode's transcript: the keys and stamps as the window's memo holds
// them, each line opened with ">" and closed with " : " and its stamp,
// flushed as it happens for the end of a pipe.
#pragma once

#include "cli/DecodeOutput.h"
#include "cli/OutputText.h"

class TTranscriptOutput final : public TDecodeOutput {
  public:
    // Writes to out, each line labelled.
    TTranscriptOutput(TOutputText &out, const TInputLabel &label) : Out(out, label) {}

    // Opens the first line.
    void Begin() override;
    // Appends the key to the open line.
    void KeyWritten(char key, const TStamp &time) override;
    // Ends the line with its stamp and opens the next.
    void LineClosed(const TStamp &stamp) override;
    // Ends the last line.
    void End() override;

  private:
    TLabelledText Out; // where the transcript goes
};
