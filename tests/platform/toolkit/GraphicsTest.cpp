// Canvas drawing on a pixel surface, colours and pictures.
#include "platform/toolkit/Graphics.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// The surface as rows of characters, one per pixel, from a colour-to-letter map.
std::vector<std::string> Picture(const TPixelCanvas &canvas) {
    std::vector<std::string> rows;
    for (int y = 0; y < canvas.Height(); ++y) {
        std::string row;
        for (int x = 0; x < canvas.Width(); ++x) {
            TColor c = canvas.Pixel(x, y);
            // Frames and fills are given named colours such as clBtnShadow, yet the pixels are
            // compared with plain RGB values, so the map relies on the canvas storing resolved
            // colours. Anything outside the three expected colours turns into '?', which matches
            // no expected row.
            row += c == RGB(128, 128, 128)   ? 's'
                   : c == RGB(255, 255, 255) ? 'h'
                   : c == 0                  ? '.'
                                             : '?';
        }
        rows.push_back(row);
    }
    return rows;
}

TEST(Canvas, Frame3DDrawsTheSunkenEdgeAndShrinksTheRectangle) {
    TPixelCanvas canvas(7, 6, clBlack);
    TRect rect{1, 1, 6, 5};
    // The rectangle covers columns 1 to 5 and rows 1 to 4. The shadow colour takes the top and
    // left edges, the highlight the bottom and right ones, and the highlight wins both corners
    // where the two meet: top right and bottom left.
    Frame3D(canvas, rect, clBtnShadow, clBtnHighlight, 1);
    EXPECT_EQ(Picture(canvas), (std::vector<std::string>{".......", //
                                                         ".ssssh.", //
                                                         ".s...h.", //
                                                         ".s...h.", //
                                                         ".hhhhh.", //
                                                         "......."}));
    // One pixel of frame comes off each side, so {1, 1, 6, 5} becomes {2, 2, 5, 4}, ready for
    // drawing the inside.
    EXPECT_EQ(rect, (TRect{2, 2, 5, 4}));
}

TEST(Canvas, FillRectCoversLeftToRightMinusOneAndNothingWhenEmpty) {
    TPixelCanvas canvas(4, 3, clBlack);
    canvas.Brush.Color = clWhite;
    // Right and bottom are exclusive: columns 1 and 2 of rows 0 and 1.
    canvas.FillRect({1, 0, 3, 2});
    canvas.FillRect({3, 1, 3, 3});  // no width
    canvas.FillRect({3, 2, 2, 3});  // inverted
    canvas.FillRect({-5, 2, 1, 9}); // clipped to the surface
    EXPECT_EQ(Picture(canvas), (std::vector<std::string>{".hh.", ".hh.", "h..."}));
}

TEST(Canvas, LinesLeaveTheirEndPointUndrawn) {
    TPixelCanvas canvas(5, 5, clBlack);
    canvas.Pen.Color = clBtnShadow;
    canvas.MoveTo(0, 0);
    canvas.LineTo(4, 4);
    // Drawn right to left, the line paints columns 4 and 3 and leaves column 2, so the omitted
    // pixel is the end point and not simply the rightmost one.
    canvas.MoveTo(4, 0);
    canvas.LineTo(2, 0);
    EXPECT_EQ(Picture(canvas),
              (std::vector<std::string>{"s..ss", ".s...", "..s..", "...s.", "....."}));
}

TEST(Colors, SystemColoursResolveToFixedColoursOfOurs) {
    EXPECT_EQ(ColorToRGB(clBtnFace), RGB(192, 192, 192));
    EXPECT_EQ(ColorToRGB(clBtnShadow), RGB(128, 128, 128));
    EXPECT_EQ(ColorToRGB(clBtnHighlight), RGB(255, 255, 255));
    EXPECT_EQ(ColorToRGB(clWindowText), RGB(0, 0, 0));
    EXPECT_EQ(ColorToRGB(clLime), RGB(0, 255, 0));
    EXPECT_EQ(clOlive, RGB(128, 128, 0));
    // Starts as black, so the maroon check passes only if the lookup really writes its result.
    TColor named = 0;
    EXPECT_TRUE(ColorFromIdent("clMaroon", named));
    EXPECT_EQ(named, RGB(128, 0, 0));
    EXPECT_FALSE(ColorFromIdent("clPink", named));
}

TEST(Bitmap, ReadsXpmLinesAndRejectsMalformedOnes) {
    TBitmap bitmap;
    // The header reads width 3, height 1, two colours, one character per pixel. Hex AE is 174, and
    // None becomes clNone.
    bitmap.LoadFromXpm({"3 1 2 1", ". c None", "g c #00AE00", "g.g"});
    EXPECT_EQ(bitmap.Width(), 3);
    EXPECT_EQ(bitmap.Pixel(0, 0), RGB(0, 174, 0));
    EXPECT_EQ(bitmap.Pixel(1, 0), clNone);
    // In turn: no lines at all, a header cut short, two characters per pixel declared over
    // one-character keys, a colour word in place of a hex value, and a row shorter than its
    // declared width.
    const std::vector<std::vector<std::string>> bad = {{},
                                                       {"3 1"},
                                                       {"1 1 1 2", "k c #000000", "k"},
                                                       {"1 1 1 1", "k c black", "k"},
                                                       {"2 1 1 1", "k c #000000", "k"}};
    for (const auto &lines : bad)
        EXPECT_THROW(bitmap.LoadFromXpm(lines), EToolkitError) << lines.size() << " lines";
    EXPECT_EQ(bitmap.Width(), 3) << "a failed read keeps the picture";
}

TEST(Bitmap, DrawnInCodeKeepsColoursAndRefusesPixelsOutside) {
    TBitmap bitmap;
    bitmap.SetSize(3, 2, clBtnFace);
    EXPECT_EQ(bitmap.Pixel(2, 1), RGB(192, 192, 192)) << "system colours stored as RGB";
    bitmap.SetPixel(0, 0, clNone);
    bitmap.SetPixel(2, 1, RGB(0, 174, 0));
    EXPECT_EQ(bitmap.Pixel(0, 0), clNone);
    EXPECT_EQ(bitmap.Pixel(2, 1), RGB(0, 174, 0));
    // Each pair breaks a single bound of the 3 by 2 picture: x below 0, x equal to the width, y
    // equal to the height, y below 0.
    for (auto [x, y] : {std::pair{-1, 0}, {3, 0}, {0, 2}, {0, -1}})
        EXPECT_THROW(bitmap.SetPixel(x, y, clBlack), EToolkitError) << x << ", " << y;
    for (auto [w, h] : {std::pair{-1, 4}, {4, TBitmap::MaxSide + 1}})
        EXPECT_THROW(bitmap.SetSize(w, h), EToolkitError) << w << " x " << h;
    EXPECT_EQ(bitmap.Width(), 3) << "a refused size keeps the picture";

    // One zero side empties the whole picture, so the height reads 0 although 5 was asked for.
    bitmap.SetSize(0, 5);
    EXPECT_TRUE(bitmap.Empty());
    EXPECT_EQ(bitmap.Height(), 0);
    EXPECT_THROW(bitmap.SetPixel(0, 0, clBlack), EToolkitError);
    bitmap.SetSize(2, 2);
    EXPECT_EQ(bitmap.Pixel(1, 1), clNone) << "transparent by default";
}

} // namespace
