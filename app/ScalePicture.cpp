// The scale is drawn from its description rather than stored: a tick one column
// right of each LED it marks, a label under each tick, "dB" at the right end.
//
//   col:  0    7        28  34       69 73      99 103     126 130  147 150  154   163
//         |    |         |  |         |  |       |  |       |   |    |  |    |       |
//   ticks      #            #            #          #           #       #
//   labels -24             -12          -6         -3          -1       0    dB
#include "app/ScalePicture.h"

#include <array>
#include <string_view>

namespace {

constexpr int ScaleWidth = 164;
constexpr int ScaleHeight = 12;
constexpr int TickRows = 4;  // rows 0 to 3
constexpr int LabelTop = 6;  // rows 6 to 11
constexpr int GlyphRows = 6; // the pixel font's height

// One character of the pixel font, row by row from the top; '#' is ink.
struct TGlyph {
    char Character;
    std::array<std::string_view, GlyphRows> Rows;
};

constexpr std::array<TGlyph, 10> Font{{
    {'-', {"..", "..", "..", "##", "..", ".."}},
    {'0', {".##.", "#..#", "#..#", "#..#", "#..#", ".##."}},
    {'1', {".#", "##", ".#", ".#", ".#", ".#"}},
    {'2', {".##.", "#..#", "...#", "..#.", ".#..", "####"}},
    {'3', {"###.", "...#", ".##.", "...#", "...#", "###."}},
    {'4', {"#..#", "#..#", "#..#", "####", "...#", "...#"}},
    {'6', {".##.", "#...", "###.", "#..#", "#..#", ".##."}},
    {'d', {"...#", "...#", ".###", "#..#", "#..#", ".###"}},
    {'B', {"####.", "#...#", "####.", "#...#", "#...#", "####."}},
}};

const TGlyph &GlyphOf(char c) {
    for (const TGlyph &glyph : Font)
        if (glyph.Character == c)
            return glyph;
    throw EToolkitError(std::string("the scale font has no '") + c + "'");
}

int GlyphWidth(char c) { return int(GlyphOf(c).Rows[0].size()); }

void DrawText(TBitmap &picture, int left, std::string_view text) {
    for (char c : text) {
        const TGlyph &glyph = GlyphOf(c);
        for (int row = 0; row < GlyphRows; ++row)
            for (int col = 0; col < int(glyph.Rows[row].size()); ++col)
                if (glyph.Rows[row][col] == '#')
                    picture.SetPixel(left + col, LabelTop + row, ScaleGreen);
        left += GlyphWidth(c) + 1;
    }
}

// A tick and its label. The label's digits are centred under the tick to within half a pixel
// (a narrow "1" sits left of the middle, the wider digits right of it).
struct TTick {
    int Column;
    std::string_view Label;
    int LabelLeft;
};

constexpr std::array<TTick, 6> Ticks{{{7, "-24", 0},
                                      {34, "-12", 28},
                                      {73, "-6", 69},
                                      {103, "-3", 99},
                                      {130, "-1", 126},
                                      {148, "0", 147}}};

constexpr int UnitLeft = 154; // "dB"

} // namespace

TBitmap DrawScalePicture() {
    TBitmap picture;
    picture.SetSize(ScaleWidth, ScaleHeight, clBlack);
    for (const TTick &tick : Ticks) {
        for (int row = 0; row < TickRows; ++row)
            picture.SetPixel(tick.Column, row, ScaleGreen);
        DrawText(picture, tick.LabelLeft, tick.Label);
    }
    DrawText(picture, UnitLeft, "dB");
    return picture;
}
