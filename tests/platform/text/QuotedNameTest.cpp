// Names in messages: what is shown for each kind of name, that no form holds a
// line break or an escape byte, and that bash reads every form back as the name.
#include "platform/text/QuotedName.h"
#include "tests/support/ProcessRun.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const struct {
    std::string Name;
    std::string Shown;
} Cases[] = {
    {"keys.wav", "keys.wav"},
    {"/tmp/rec_01-a+b,c=d@e%f:g", "/tmp/rec_01-a+b,c=d@e%f:g"},
    {"Büro – Aufnahme.wav", "'Büro – Aufnahme.wav'"},
    {"Büro.wav", "Büro.wav"},
    {"my call.wav", "'my call.wav'"},
    {"it's", "'it'\\''s'"},
    {"'", "\\'"},
    {"", "''"},
    {"$HOME*`x`", "'$HOME*`x`'"},
    {"x\n{\"event\":\"line\"}\n", "'x'$'\\n''{\"event\":\"line\"}'$'\\n'"},
    {"a\tb\rc\x1B[31md\x7F", "'a'$'\\t''b'$'\\r''c'$'\\E''[31md'$'\\x7F'"},
    {"caf\xE9.wav", "'caf'$'\\xE9''.wav'"},  // Latin-1, not UTF-8
    {"\xC2\x85next", "$'\\xC2\\x85''next'"}, // U+0085, a C1 line break
    {"\xC0\xAF", "$'\\xC0\\xAF'"},           // an overlong "/"
    {"\xED\xA0\x80", "$'\\xED\\xA0\\x80'"},  // a surrogate
    {"\xE2\x82", "$'\\xE2\\x82'"},           // cut short
    {std::string("nul\0x", 5), "'nul'$'\\x00''x'"},
};

TEST(QuotedName, ShowsSafeNamesBareAndQuotesTheRestOnOneLine) {
    for (const auto &c : Cases) {
        const std::string shown = QuotedName(c.Name);
        EXPECT_EQ(shown, c.Shown) << c.Name;
        for (unsigned char byte : shown)
            EXPECT_TRUE(byte >= 0x20 && byte != 0x7F) << c.Shown;
    }
}

TEST(QuotedName, BashReadsEveryFormBackAsTheName) {
    for (const auto &c : Cases) {
        if (c.Name.find('\0') != std::string::npos)
            continue; // no argument holds a NUL
        const TProcessResult r = RunProcess({"/bin/bash", "-c", "printf %s " + QuotedName(c.Name)});
        EXPECT_EQ(r.Out, c.Name) << c.Shown;
    }
}

} // namespace
