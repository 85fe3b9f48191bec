// Where an output's text goes: standard output, or a place in the line of
// inputs that wait their turn; and the label that says, when there are several
// inputs or channels, which one a line belongs to.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// Which input and channel an output shows.
struct TInputLabel {
    std::optional<std::string> File; // the file's name as given, when several inputs are decoded
    std::optional<int> Channel;      // the channel, from 1, when each is decoded on its own

    // The beginning of each line of text: "FILE:", "FILE:2:", "2:" (names quoted for messages),
    // or "" when nothing is labelled.
    std::string Prefix() const;
};

class TOutputText {
  public:
    virtual ~TOutputText() = default;
    // Writes the text as it is.
    virtual void Write(std::string_view text) = 0;
    // Hands on what was written, for a reader at the end of a pipe.
    virtual void Flush() = 0;
};

// Standard output, written through at once.
class TStandardOutputText final : public TOutputText {
  public:
    void Write(std::string_view text) override;
    void Flush() override;
};

// Text written with a label before the first character of each line.
class TLabelledText {
  public:
    TLabelledText(TOutputText &out, const TInputLabel &label) : Out(out), Prefix(label.Prefix()) {}

    // Writes the text, the prefix where each line begins.
    void Write(std::string_view text);
    void Flush() { Out.Flush(); }

  private:
    TOutputText &Out;        // where the text goes
    std::string Prefix;      // begins every line
    bool AtLineStart = true; // the next character begins a line
    std::string Prefixed;    // scratch: the text with its prefixes
};
