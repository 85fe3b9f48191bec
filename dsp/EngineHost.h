// What the decoding engine needs from its surroundings: the AGC switch, the
// level meter, the transcript and the text of a time stamp. The main window
// and ombrel-decode each provide one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class TEngineHost {
  public:
    virtual ~TEngineHost() = default;
    // The AGC switch: true for automatic scaling; read once per block.
    virtual bool AgcChecked() = 0;
    // The level meter's new position, 0 to 32768; written once per block.
    virtual void SetLevel(std::int32_t position) = 0;
    // Appends text at the very end of the transcript, on its last line.
    virtual void AppendText(std::string_view text) = 0;
    // Adds a line after the transcript's last line.
    virtual void AddLine(std::string_view line) = 0;
    // The stamp that closes a line of keys, taken when it is written (usually TimeStampText).
    virtual std::string StampText() = 0;
};
