// ombrel-decode --json: one JSON object per line, for programs. A key's object
// comes once its tones have ended, with the fields measured of it; a line's
// when the line is closed, after its keys'; each is flushed at once. Times as
// the transcript gives them, the wall clock also in ISO 8601 with the offset.
#pragma once

#include "cli/DecodeOutput.h"
#include "cli/OutputText.h"

#include "dsp/measure/KeyMeasure.h"

#include <deque>
#include <optional>
#include <string>

class TJsonOutput final : public TDecodeOutput {
  public:
    // Writes to out; every object names the label's file and channel, when it has them.
    TJsonOutput(TOutputText &out, const TInputLabel &label) : Out(out), Label(label) {}

    bool MeasuresKeys() const override { return true; }
    // The key's object waits for its measurement.
    void KeyWritten(char key, const TStamp &time) override;
    // The earliest writing of the key still waiting gets the measurement.
    void KeyMeasured(const TKeyMeasurement &measured) override;
    // The line's object waits behind its keys'.
    void LineClosed(const TStamp &stamp) override;
    // Writes the objects that no longer wait; once no key sounds, nothing waits.
    void BlockDone(const TBlockDone &block) override;
    void End() override { Out.Flush(); }

  private:
    // An object not written yet: a key or a closed line.
    struct TPending {
        char Key;                                // the key, or ' ' for a line
        std::string Keys;                        // a line's keys
        TStamp Time;                             // when the key was written or the line closed
        bool Ready;                              // a line, or a key with its measurement
        std::optional<TKeyMeasurement> Measured; // what was measured of the key
    };
    // Writes the objects at the front that are ready.
    void WriteReady();

    TOutputText &Out;             // where the objects go
    TInputLabel Label;            // the input and channel decoded
    std::string Keys;             // the keys of the open line
    std::deque<TPending> Pending; // objects in the order of the transcript
};
