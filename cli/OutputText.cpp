// An output's text. A prefix goes in where a line begins, not where one ends,
// so that a line break at the very end leaves no prefix hanging.
#include "cli/OutputText.h"

#include "platform/text/QuotedName.h"

#include <cstdio>

std::string TInputLabel::Prefix() const {
    std::string prefix;
    if (File)
        prefix += QuotedName(*File) + ":";
    if (Channel)
        prefix += std::to_string(*Channel) + ":";
    return prefix;
}

void TStandardOutputText::Write(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
}

void TStandardOutputText::Flush() { std::fflush(stdout); }

void TLabelledText::Write(std::string_view text) {
    if (Prefix.empty()) {
        Out.Write(text);
        return;
    }
    Prefixed.clear();
    for (const char c : text) {
        if (AtLineStart)
            Prefixed += Prefix;
        Prefixed += c;
        AtLineStart = c == '\n';
    }
    Out.Write(Prefixed);
}
