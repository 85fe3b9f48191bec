// Long names lose their last words first. Names that come out equal keep
// their differing ends after a shortened common beginning ("HDA Intel PCH:
// Digital (hw:0,1)"), and names that are still equal are numbered ("#2").
#include "platform/wavein/DeviceNames.h"

#include <algorithm>
#include <map>

namespace {

bool Space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string Trimmed(const std::string &text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && Space(text[begin]))
        ++begin;
    while (end > begin && Space(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

// The text cut to at most length bytes: after its last whole word when that keeps at least
// half of it, else within a word but never inside a UTF-8 character.
std::string Cut(const std::string &text, std::size_t length) {
    if (text.size() <= length)
        return text;
    std::size_t end = length;
    while (end > 0 && !Space(text[end])) // text[length] exists: text is longer
        --end;
    if (end * 2 < length) {
        end = length;
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            --end;
    }
    std::string cut = Trimmed(text.substr(0, end));
    while (!cut.empty() && (cut.back() == ':' || cut.back() == '-' || cut.back() == ','))
        cut = Trimmed(cut.substr(0, cut.size() - 1));
    return cut.empty() ? text.substr(0, end) : cut;
}

// Where the word in which two texts first differ begins.
std::size_t CommonWords(const std::string &a, const std::string &b) {
    std::size_t same = 0;
    while (same < a.size() && same < b.size() && a[same] == b[same])
        ++same;
    while (same > 0 && !Space(a[same - 1]))
        --same;
    return same;
}

// A name whose differing end stays whole, with as much of the common beginning as fits.
std::string KeepEnd(const std::string &name, std::size_t common) {
    const std::string end = Trimmed(name.substr(common));
    if (end.empty() || end.size() + 2 > DeviceNameLength)
        return Cut(name, DeviceNameLength);
    const std::string head =
        Cut(Trimmed(name.substr(0, common)), DeviceNameLength - 1 - end.size());
    return head.empty() ? end : head + " " + end;
}

} // namespace

std::vector<std::string> FitDeviceNames(const std::vector<std::string> &names) {
    std::vector<std::string> full;
    for (const std::string &name : names)
        full.push_back(Trimmed(name).empty() ? "Unnamed device" : Trimmed(name));
    std::vector<std::string> fitted;
    for (const std::string &name : full)
        fitted.push_back(Cut(name, DeviceNameLength));

    // Equal names keep what tells them apart.
    std::vector<std::string> told = fitted;
    for (std::size_t i = 0; i < fitted.size(); ++i) {
        std::size_t common = std::string::npos;
        for (std::size_t j = 0; j < fitted.size(); ++j) {
            if (j != i && fitted[j] == fitted[i] && full[j] != full[i])
                common = std::min(common, CommonWords(full[i], full[j]));
        }
        if (common != std::string::npos)
            told[i] = KeepEnd(full[i], common);
    }
    fitted = std::move(told);

    // Names still equal are numbered from the second on.
    std::map<std::string, int> seen;
    for (std::string &name : fitted) {
        const int n = ++seen[name];
        if (n == 1)
            continue;
        std::string numbered;
        for (int k = n;; ++k) {
            const std::string tag = " #" + std::to_string(k);
            numbered = Cut(name, DeviceNameLength - tag.size()) + tag;
            if (seen.find(numbered) == seen.end())
                break;
        }
        seen[numbered] = 1;
        name = numbered;
    }
    return fitted;
}
