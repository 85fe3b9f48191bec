// Shell quoting in three steps: bare when safe, single quotes around what is printable,
// $'...' escapes for what is not.
#include "platform/text/QuotedName.h"

#include <cstdint>

namespace {

// Bytes that need no quoting anywhere in a name.
bool Safe(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("%+,-./:=@_").find(static_cast<char>(c)) != std::string_view::npos;
}

// The length of the printable UTF-8 character at the start of text (a C1 control, a surrogate,
// an overlong form or a broken sequence is not one), or 0.
std::size_t PrintableMultibyte(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (length == 0 || lead > 0xF4 || text.size() < length)
        return 0;
    std::uint32_t code = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
        code = code << 6 | (byte(i) & 0x3F);
    }
    const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) ||
        code < 0xA0)
        return 0;
    return length;
}

// The length of the character at the start of text when it can be shown as it is, or 0.
std::size_t Printable(std::string_view text) {
    const auto c = static_cast<unsigned char>(text[0]);
    if (c < 0x80)
        return c >= 0x20 && c != 0x7F ? 1 : 0;
    return PrintableMultibyte(text);
}

// One byte as bash's $'...' writes it.
std::string Escaped(unsigned char c) {
    switch (c) {
    case '\a':
        return "\\a";
    case '\b':
        return "\\b";
    case '\t':
        return "\\t";
    case '\n':
        return "\\n";
    case '\v':
        return "\\v";
    case '\f':
        return "\\f";
    case '\r':
        return "\\r";
    case 0x1B:
        return "\\E";
    default:
        const char digits[] = "0123456789ABCDEF";
        return {'\\', 'x', digits[c >> 4], digits[c & 15]};
    }
}

} // namespace

std::string QuotedName(std::string_view name) {
    bool bare = !name.empty();
    for (std::size_t i = 0; i < name.size() && bare;) {
        const std::size_t length = Printable(name.substr(i));
        bare = length > 1 || (length == 1 && Safe(static_cast<unsigned char>(name[i])));
        i += length;
    }
    if (bare)
        return std::string(name);
    std::string quoted;
    bool inQuotes = false;  // within '...'
    bool inEscapes = false; // within $'...'
    const auto close = [&] {
        if (inQuotes || inEscapes)
            quoted += '\'';
        inQuotes = inEscapes = false;
    };
    for (std::size_t i = 0; i < name.size();) {
        const std::size_t length = Printable(name.substr(i));
        if (length == 0) {
            if (!inEscapes) {
                close();
                quoted += "$'";
                inEscapes = true;
            }
            quoted += Escaped(static_cast<unsigned char>(name[i]));
            ++i;
        } else if (name[i] == '\'') {
            close();
            quoted += "\\'";
            ++i;
        } else {
            if (!inQuotes) {
                close();
                quoted += '\'';
                inQuotes = true;
            }
            quoted.append(name.substr(i, length));
            i += length;
        }
    }
    close();
    return quoted.empty() ? "''" : quoted; // an empty name still shows
}
