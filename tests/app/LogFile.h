// Reading a transcript log in tests: its text as written, or with every stamp made alike.
#pragma once

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

// The file's text as it stands; "<none>" when there is no such file.
inline std::string LogText(const std::string &path) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return "<none>";
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The file's text with each " : DD.MM.YYYY hh:mm:ss" shown as " : stamp"; "<none>" when there is
// no such file.
inline std::string Logged(const std::string &path) {
    static const std::regex stamp(R"( : \d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d)");
    return std::regex_replace(LogText(path), stamp, " : stamp");
}
