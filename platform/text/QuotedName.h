// Names (files, devices, options as typed) shown inside one-line messages and
// line prefixes, quoted as a shell would read them back, so that no name can
// break a line, forge one, or send escape sequences to a terminal.
#pragma once

#include <string>
#include <string_view>

// The name as it is when it holds only letters, digits, "%+,-./:=@_" and printable UTF-8;
// otherwise in single quotes ('it'\''s' for a quote), with control characters, DEL and bytes
// that are not UTF-8 written as $'\n' or $'\xHH' between the quoted parts: a shell reads any
// of these forms back as the same bytes.
std::string QuotedName(std::string_view name);
