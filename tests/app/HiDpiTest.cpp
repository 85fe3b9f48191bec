// ombrel on a desktop at 192 dots per inch (Xft.dpi 192), under a window manager:
// both windows twice their size with every control twice as far in and twice as
// large, the pictures drawn at 2 x 2 pixels a pixel; and OMBREL_SCALE=1 giving
// back, pixel for pixel, the window of a 96-dpi desktop.
#include <gtest/gtest.h>

#include "tests/app/Desktop.h"

#include <string>

namespace {

constexpr TColor Green174 = RGB(0, 174, 0);
constexpr TColor GlyphRed = RGB(255, 0, 0);
const TColor DarkLed = ColorToRGB(clBtnShadow);
constexpr int GlyphRedPixels = 58; // the red of the Clear button's 16 x 16 cross

bool Dark(TColor c) { return (c & 0xFF) + (c >> 8 & 0xFF) + (c >> 16 & 0xFF) < 240; }

// The dark meter and the scale at scale s, each of their pixels as an s x s block: LED n in
// panel column 20 + 3n, rows 13 to 16; ticks in columns 27, 54, 93, 123, 150 and 168, rows 20
// to 23; black between them.
void ExpectMeterAndScale(const TShot &shot, int s) {
    const int panelTop = 352 * s;
    auto block = [&](int x, int y, TColor colour, const std::string &what) {
        for (int dy = 0; dy < s; ++dy)
            for (int dx = 0; dx < s; ++dx)
                ASSERT_EQ(shot.Pixel(x * s + dx, panelTop + y * s + dy), colour)
                    << what << " at design pixel (" << x << ", " << y << ")";
    };
    for (int n = 0; n < 50; ++n) {
        for (int y = 13; y <= 16; ++y)
            block(20 + 3 * n, y, DarkLed, "LED " + std::to_string(n));
        block(21 + 3 * n, 14, clBlack, "gap after LED " + std::to_string(n));
    }
    for (int x : {27, 54, 93, 123, 150, 168}) {
        for (int y = 20; y <= 23; ++y)
            block(x, y, Green174, "tick");
        block(x + 1, 21, clBlack, "beside a tick");
    }
}

// Pure red pixels on the Clear button (panel 296, 7, 90 x 25 at scale s): the glyph's only.
int RedOnClear(const TShot &shot, int s) {
    int red = 0;
    for (int y = (352 + 7) * s; y < (352 + 7 + 25) * s; ++y)
        for (int x = 296 * s; x < (296 + 90) * s; ++x)
            red += shot.Pixel(x, y) == GlyphRed;
    return red;
}

// The first and the last white column of the device list's text field on the row through
// its middle: the field lies at (10, 48), 201 x 21, less its 20-pixel arrow, at scale s.
void WhiteSpan(const TShot &shot, int s, int &first, int &last) {
    first = last = -1;
    const int y = (48 + 10) * s;
    for (int x = 3 * s; x < 232 * s; ++x) // inside the page's white and black frame
        if (shot.Pixel(x, y) == RGB(255, 255, 255)) {
            if (first < 0)
                first = x;
            last = x;
        }
}

class HiDpi : public ::testing::TestWithParam<int> {};

// The desktop's Xft.dpi of 192 gives scale 2; OMBREL_SCALE=1 overrides it.
TEST_P(HiDpi, BothWindowsAtTheScaleWithEveryControlInItsPlaceTimesTheScale) {
    const int s = GetParam();
    TOmbrel program({}, s == 1 ? std::vector<std::string>{"OMBREL_SCALE=1"}
                               : std::vector<std::string>{});
    const unsigned long main = program.FindWindow(" Ombrel Decoder");
    ASSERT_NE(main, 0u) << program.Errors();
    Wait(0.5);
    const TShot shot = Screenshot(main);
    ASSERT_EQ(shot.Width, 492 * s);
    ASSERT_EQ(shot.Height, 411 * s);
    ExpectMeterAndScale(shot, s);
    EXPECT_EQ(RedOnClear(shot, s), GlyphRedPixels * s * s);
    int status = 0, beyond = 0; // the device's name in the status panel, 190 pixels wide
    for (int y = 390 * s + 3; y < 411 * s - 3; ++y)
        for (int x = 3; x < 492 * s - 40; ++x)
            (x < 190 * s - 3 ? status : beyond) += Dark(shot.Pixel(x, y));
    EXPECT_GT(status, 20 * s * s) << "the status text, in a font of the scale";
    EXPECT_EQ(beyond, 0);

    Click(main, (397 + 45) * s, (352 + 7 + 12) * s);
    const unsigned long settings = program.FindWindow(" Settings", 10);
    ASSERT_NE(settings, 0u);
    Wait(0.5);
    const TShot dialog = Screenshot(settings);
    EXPECT_EQ(dialog.Width, 235 * s);
    EXPECT_EQ(dialog.Height, 124 * s);
    int first = 0, last = 0;
    WhiteSpan(dialog, s, first, last);
    EXPECT_EQ(first, 10 * s + 2) << "inside the field's 2-pixel edge";
    EXPECT_EQ(last, (10 + 201 - 20) * s - 3);
    CloseWindow(main);
    EXPECT_EQ(program.WaitForExit(10), 0) << program.Errors();
}

INSTANTIATE_TEST_SUITE_P(Scale, HiDpi, ::testing::Values(2, 1));

} // namespace
