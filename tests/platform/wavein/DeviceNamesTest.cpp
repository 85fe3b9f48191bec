// Device names as a user reads them in the device list: they fit the caps
// field, do not end in a cut word where a whole one fits, and never repeat.
#include "platform/wavein/DeviceNames.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// Passes whole lists of raw names to FitDeviceNames and compares what it shows, position by
// position. One test walks a table of short lists that need trimming, cutting or telling apart;
// the other builds twelve long names that differ in their last number. Both put the result in a
// std::set, which drops repeats, so its size matches the list's just when no shown name occurs
// twice.
TEST(DeviceNames, FitAtAWholeWordAndStayApart) {
    // A case is a list, not a single name, because the shown form depends on the neighbours: "USB
    // Audio" stays as it is the first time and becomes "USB Audio #2" the second.
    struct TCase {
        std::vector<std::string> Names;
        std::vector<std::string> Shown;
    };
    // Thirty letters and a two-byte character make 32 bytes, so a plain cut at 31 would split that
    // character.
    const std::string a30(30, 'a');
    const TCase cases[] = {
        {{"pulse", "  default "}, {"pulse", "default"}},
        {{"Monitor of Built-in Audio Analog Stereo"}, {"Monitor of Built-in Audio"}},
        {{"abcdefghijklmnopqrstuvwxyz0123456789"}, {"abcdefghijklmnopqrstuvwxyz01234"}},
        {{a30 + "\xC3\xA9"
                "b"},
         {a30}}, // never half a UTF-8 character
        {{"Built-in Audio: long description here", "x"}, {"Built-in Audio: long", "x"}},
        {{"HDA Intel PCH: ALC3246 Analog (hw:0,0)", "HDA Intel PCH: ALC3246 Digital (hw:0,1)"},
         {"HDA Intel PCH: ALC3246 Analog", "HDA Intel PCH: ALC3246 Digital"}},
        {{"HDA Intel PCH: ALC3246 Analog Input (hw:0,0)",
          "HDA Intel PCH: ALC3246 Analog Input (hw:0,1)"},
         {"HDA Intel PCH: ALC3246 (hw:0,0)", "HDA Intel PCH: ALC3246 (hw:0,1)"}},
        {{"USB Audio", "USB Audio", "USB Audio"}, {"USB Audio", "USB Audio #2", "USB Audio #3"}},
        {{"Monitor of Null Output", "Monitor of Null Output", "Monitor of Null Output #2"},
         {"Monitor of Null Output", "Monitor of Null Output #2", "Monitor of Null Output #2 #2"}},
        {{"", "  "}, {"Unnamed device", "Unnamed device #2"}},
    };
    for (const TCase &c : cases) {
        const std::vector<std::string> shown = FitDeviceNames(c.Names);
        EXPECT_EQ(shown, c.Shown) << c.Names[0];
        EXPECT_EQ(std::set<std::string>(shown.begin(), shown.end()).size(), shown.size());
        for (const std::string &name : shown)
            EXPECT_LE(name.size(), DeviceNameLength) << name;
    }
}

TEST(DeviceNames, ManyLongNamesSharingTheirStartAreAllTold) {
    std::vector<std::string> names;
    for (int i = 0; i < 12; ++i)
        names.push_back("Monitor of a rather long sink description number " + std::to_string(i));
    const std::vector<std::string> shown = FitDeviceNames(names);
    EXPECT_EQ(std::set<std::string>(shown.begin(), shown.end()).size(), names.size());
    for (std::size_t i = 0; i < shown.size(); ++i) {
        EXPECT_LE(shown[i].size(), DeviceNameLength);
        // The space before the number keeps 1 from being satisfied by a name ending in 11.
        EXPECT_TRUE(shown[i].ends_with(" " + std::to_string(i))) << shown[i];
    }
}

} // namespace
