// The error texts: every listed code, the shared texts, and the default text
// for codes outside the table, including ones hidden in the upper 16 bits.
#include "capture/mmErrMsg.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

struct TCase {
    std::uint32_t Code;
    const char *Text;
};

constexpr const char *DefaultText = "invalid parameter passed to error translation routine!";

constexpr TCase Cases[] = {
    {0, "no error"},
    {1, "unspecified error"},
    {2, "device ID out of range"},
    {3, "driver failed enable"},
    {4, "device already allocated"},
    {5, "device handle is invalid"},
    {6, "no device driver present"},
    {7, "memory allocation error"},
    {8, "function isn't supported"},
    {9, "error value out of range"},
    {10, "invalid flag passed"},
    {11, "invalid parameter passed"},
    {32, "unsupported wave format"},
    {33, "still something playing"},
    {34, "header not prepared"},
    {35, "device is synchronous"},
    {64, "header not prepared"},
    {65, "still something playing"},
    {66, "no current map"},
    {67, "hardware is still busy"},
    {68, "port no longer connected"},
    {69, "invalid setup"},
    {97, "request not completed"},
    {129, "time struct size"},
    {165, "bad parameters"},
    {166, "request not completed"},
    {167, "joystick is unplugged"},
    {257, "file not found"},
    {258, "out of memory"},
    {259, "cannot open"},
    {260, "cannot close"},
    {261, "cannot read"},
    {262, "cannot write"},
    {263, "cannot seek"},
    {264, "cannot expand file"},
    {265, "chunk not found"},
    {266, "file is unbuffered"},
    // Only the low 16 bits are looked up.
    {0x00010020, "unsupported wave format"},
    {0xFFFF0020, "unsupported wave format"},
    {0x12340000, "no error"},
    // Neighbours of the table's entries and the ends of the range.
    {12, DefaultText},
    {31, DefaultText},
    {36, DefaultText},
    {63, DefaultText},
    {70, DefaultText},
    {96, DefaultText},
    {98, DefaultText},
    {128, DefaultText},
    {130, DefaultText},
    {164, DefaultText},
    {168, DefaultText},
    {256, DefaultText},
    {267, DefaultText},
    {65535, DefaultText},
    {0x00010000 + 12, DefaultText},
};

TEST(mmErrMsg, TextOfEveryCode) {
    for (const TCase &c : Cases)
        EXPECT_EQ(std::string(TranslateMMError(c.Code)), c.Text) << "code " << c.Code;
}

TEST(mmErrMsg, EveryUnlistedCodeGivesTheDefaultText) {
    const std::string defaultText = DefaultText;
    int listed = 0;
    for (std::uint32_t code = 0; code <= 0xFFFF; ++code) {
        if (TranslateMMError(code) != defaultText)
            ++listed;
    }
    EXPECT_EQ(listed, 37); // the table's entries, and nothing else
}

} // namespace
