// The pictures drawn in code: the decibel scale, pixel by pixel against its
// description, and the application icon at the window's size and larger.
#include <gtest/gtest.h>

#include "app/AppIcon.h"
#include "app/ScalePicture.h"

#include <set>
#include <vector>

namespace {

bool Ink(const TBitmap &picture, int x, int y) { return picture.Pixel(x, y) == ScaleGreen; }

TEST(ScalePicture, TicksAndLabelsLieWhereTheMeterNeedsThem) {
    const TBitmap scale = DrawScalePicture();
    ASSERT_EQ(scale.Width(), 164);
    ASSERT_EQ(scale.Height(), 12);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 164; ++x)
            ASSERT_TRUE(scale.Pixel(x, y) == clBlack || Ink(scale, x, y)) << x << "," << y;

    // Ticks: one column right of LEDs 2, 11, 24, 34, 43 and 49 (LED n lies over column 3n).
    const std::vector<int> ticks = {7, 34, 73, 103, 130, 148};
    for (int n : {2, 11, 24, 34, 43, 49})
        EXPECT_NE(std::find(ticks.begin(), ticks.end(), 3 * n + 1), ticks.end()) << "LED " << n;
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 164; ++x) {
            bool tick = y < 4 && std::find(ticks.begin(), ticks.end(), x) != ticks.end();
            EXPECT_EQ(Ink(scale, x, y), tick) << x << "," << y;
        }

    // Labels: ink exactly from the first to the last column of each span, none elsewhere;
    // a label's minus sign is two pixels on the font's fourth row.
    struct TSpan {
        int First, Last;
        bool Minus;
    };
    const TSpan spans[] = {{0, 11, true},    {28, 37, true},    {69, 75, true},   {99, 105, true},
                           {126, 130, true}, {147, 150, false}, {154, 163, false}};
    std::set<int> inked;
    for (int x = 0; x < 164; ++x)
        for (int y = 6; y < 12; ++y)
            if (Ink(scale, x, y))
                inked.insert(x);
    std::set<int> expected;
    for (const TSpan &span : spans) {
        EXPECT_TRUE(inked.count(span.First) && inked.count(span.Last))
            << "span " << span.First << "-" << span.Last;
        for (int x = span.First; x <= span.Last; ++x)
            expected.insert(x);
        if (span.Minus)
            for (int y = 6; y < 12; ++y) {
                EXPECT_EQ(Ink(scale, span.First, y), y == 9) << span.First << "," << y;
                EXPECT_EQ(Ink(scale, span.First + 1, y), y == 9) << span.First + 1 << "," << y;
            }
    }
    for (int x : inked)
        EXPECT_TRUE(expected.count(x)) << "ink outside every label at column " << x;
}

// Transparent or one of the five colours of the figure.
const std::set<TColor> IconColors = {clNone, clLime, clGreen, clWhite, RGB(0, 0, 128), clBlack};

TEST(AppIcon, CrossingWedgesOnATransparentGround) {
    for (int size : {32, 48, 128}) {
        const TBitmap icon = DrawAppIcon(size);
        ASSERT_EQ(icon.Width(), size);
        ASSERT_EQ(icon.Height(), size);
        std::set<TColor> used;
        int opaque = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                TColor c = icon.Pixel(x, y);
                used.insert(c);
                opaque += c != clNone;
                // The X is its own mirror image: a pixel is drawn where its mirror is.
                EXPECT_EQ(c == clNone, icon.Pixel(size - 1 - x, y) == clNone)
                    << size << ": " << x << "," << y;
            }
        EXPECT_EQ(used, IconColors) << "size " << size;
        for (auto [x, y] : {std::pair{0, 0}, {size - 1, 0}, {0, size / 2}, {size / 2, 0}})
            EXPECT_EQ(icon.Pixel(x, y), clNone) << size << ": " << x << "," << y;
        EXPECT_NE(icon.Pixel(size / 2, size / 2), clNone) << "the wedges cross in the middle";
        // The same figure at every size: a third to a half of the square is covered.
        double cover = double(opaque) / (size * size);
        EXPECT_GT(cover, 0.3) << size;
        EXPECT_LT(cover, 0.5) << size;
    }
    EXPECT_THROW(DrawAppIcon(8), EToolkitError);
    EXPECT_THROW(DrawAppIcon(4096), EToolkitError);
}

} // namespace
