// Colours, pixel pictures and the canvas drawing that every backend shares.
#include "platform/toolkit/Graphics.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <sstream>
#include <utility>

// Reduces colours to plain RGB, stores pictures as rows of such pixels, and breaks canvas drawing
// down into rectangle fills. Colours are resolved through ColorToRGB before they reach a pixel
// store or the virtual Fill, so a backend has no system colours to handle. Frame3D draws through
// LineTo, which starts at the pen position left by the previous MoveTo or LineTo, so the order of
// those calls matters. Pictures also keep clNone as transparent; ColorToRGB itself would mask it
// to white.
TColor ColorToRGB(TColor color) {
    if ((color >> 24) != 0xFF)
        return color & 0xFFFFFF;
    switch (color) {
    case clWindow:
        return clWhite;
    case clBtnFace:
        return clSilver;
    case clBtnShadow:
        return clGray;
    case clBtnHighlight:
        return clWhite;
    default:
        return clBlack; // window text and every system colour we do not draw with
    }
}

// The match is exact, including case. An unknown name leaves color as the caller set it; clNone is
// not in the table, so it counts as unknown.
bool ColorFromIdent(const std::string &ident, TColor &color) {
    static const std::map<std::string, TColor> names = {
        {"clBlack", clBlack},     {"clMaroon", clMaroon},       {"clGreen", clGreen},
        {"clOlive", clOlive},     {"clNavy", clNavy},           {"clPurple", clPurple},
        {"clTeal", clTeal},       {"clGray", clGray},           {"clSilver", clSilver},
        {"clRed", clRed},         {"clLime", clLime},           {"clYellow", clYellow},
        {"clBlue", clBlue},       {"clFuchsia", clFuchsia},     {"clAqua", clAqua},
        {"clWhite", clWhite},     {"clWindow", clWindow},       {"clWindowText", clWindowText},
        {"clBtnFace", clBtnFace}, {"clBtnShadow", clBtnShadow}, {"clBtnHighlight", clBtnHighlight}};
    auto found = names.find(ident);
    if (found == names.end())
        return false;
    color = found->second;
    return true;
}

namespace {

// What a picture stores for a colour: RGB, or clNone kept as transparent.
TColor PixelColor(TColor color) { return color == clNone ? clNone : ColorToRGB(color); }

} // namespace

void TBitmap::SetSize(int width, int height, TColor fill) {
    if (width < 0 || height < 0 || width > MaxSide || height > MaxSide)
        throw EToolkitError("picture size " + std::to_string(width) + " x " +
                            std::to_string(height) + " is outside 0 to " + std::to_string(MaxSide) +
                            " on a side");
    // One zero side clears both, so 5 x 0 is stored as 0 x 0.
    if (width == 0 || height == 0)
        width = height = 0;
    // Allocates before the sides change, so if memory runs out the old width and height still
    // stand.
    FPixels.assign(std::size_t(width) * height, PixelColor(fill));
    FWidth = width;
    FHeight = height;
}

void TBitmap::SetPixel(int x, int y, TColor color) {
    // Checked on both axes because the flat index alone could land in another row: with width 4,
    // (5, 0) would address the pixel (1, 1).
    if (x < 0 || y < 0 || x >= FWidth || y >= FHeight)
        throw EToolkitError("pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                            ") lies outside the " + std::to_string(FWidth) + " x " +
                            std::to_string(FHeight) + " picture");
    FPixels[std::size_t(y) * FWidth + x] = PixelColor(color);
}

// Each call of fail throws, so the code after a check can rely on it. The picture's own fields are
// assigned only at the end, so malformed lines leave the old picture in place.
void TBitmap::LoadFromXpm(const std::vector<std::string> &lines) {
    auto fail = [](const std::string &what) { throw EToolkitError("picture data: " + what); };
    if (lines.empty())
        fail("no header line");
    std::istringstream header(lines[0]);
    int w = 0, h = 0, colours = 0, charsPerPixel = 0;
    if (!(header >> w >> h >> colours >> charsPerPixel) || w <= 0 || h <= 0 || colours <= 0)
        fail("header \"" + lines[0] + "\" is not \"width height colours 1\"");
    if (charsPerPixel != 1)
        fail("only one character per pixel is supported");
    if (lines.size() != std::size_t(1 + colours + h))
        fail("expected " + std::to_string(1 + colours + h) + " lines, found " +
             std::to_string(lines.size()));
    std::map<char, TColor> palette;
    for (int i = 1; i <= colours; ++i) {
        const std::string &line = lines[i];
        if (line.size() == 8 && line.compare(1, 7, " c None") == 0) {
            palette[line[0]] = clNone;
            continue;
        }
        auto hash = line.find('#');
        if (line.size() < 4 || line.compare(1, 3, " c ") != 0 || hash == std::string::npos ||
            line.size() - hash != 7)
            fail("colour line \"" + line + "\" is not \"X c #RRGGBB\" or \"X c None\"");
        char *end = nullptr;
        unsigned long rgb = std::strtoul(line.c_str() + hash + 1, &end, 16);
        if (*end != '\0')
            fail("colour line \"" + line + "\" has a bad colour");
        // The text has red first while TColor has red in the low byte, so "#FF8000" becomes
        // 0x0080FF. A repeated key takes its last colour.
        palette[line[0]] = RGB(int(rgb >> 16 & 0xFF), int(rgb >> 8 & 0xFF), int(rgb & 0xFF));
    }
    std::vector<TColor> read;
    read.reserve(std::size_t(w) * h);
    for (int y = 0; y < h; ++y) {
        const std::string &row = lines[1 + colours + y];
        if (row.size() != std::size_t(w))
            fail("row " + std::to_string(y) + " has " + std::to_string(row.size()) +
                 " pixels, not " + std::to_string(w));
        for (char c : row) {
            auto found = palette.find(c);
            if (found == palette.end())
                fail(std::string("row ") + std::to_string(y) + " uses the undefined colour '" + c +
                     "'");
            read.push_back(found->second);
        }
    }
    FWidth = w;
    FHeight = h;
    FPixels = std::move(read);
}

void TCanvas::FillRect(const TRect &rect) {
    if (rect.Left < rect.Right && rect.Top < rect.Bottom)
        FillScaled(rect, ColorToRGB(Brush.Color));
}

void TCanvas::FillScaled(const TRect &rect, TColor rgb) {
    Fill(TRect{rect.Left * FScale, rect.Top * FScale, rect.Right * FScale, rect.Bottom * FScale},
         rgb);
}

void TCanvas::MoveTo(int x, int y) {
    FPenX = x;
    FPenY = y;
}

void TCanvas::LineTo(int x, int y) {
    TColor rgb = ColorToRGB(Pen.Color);
    if (y == FPenY && x != FPenX) {
        FillScaled(x > FPenX ? TRect{FPenX, y, x, y + 1} : TRect{x + 1, y, FPenX + 1, y + 1}, rgb);
    } else if (x == FPenX && y != FPenY) {
        FillScaled(y > FPenY ? TRect{x, FPenY, x + 1, y} : TRect{x, y + 1, x + 1, FPenY + 1}, rgb);
    } else if (x != FPenX) {
        // Bresenham, one pixel at a time; the end point stays undrawn.
        int dx = std::abs(x - FPenX), dy = -std::abs(y - FPenY);
        int sx = FPenX < x ? 1 : -1, sy = FPenY < y ? 1 : -1;
        int error = dx + dy, px = FPenX, py = FPenY;
        while (px != x || py != y) {
            FillScaled(TRect{px, py, px + 1, py + 1}, rgb);
            int twice = 2 * error;
            if (twice >= dy) {
                error += dy;
                px += sx;
            }
            if (twice <= dx) {
                error += dx;
                py += sy;
            }
        }
    }
    MoveTo(x, y);
}

// Leaves the canvas pen set to bottomColor. Once rect has no inside left the loop stops early, and
// rect may come out inverted, which FillRect ignores.
void Frame3D(TCanvas &canvas, TRect &rect, TColor topColor, TColor bottomColor, int width) {
    for (int i = 0; i < width && rect.Left < rect.Right && rect.Top < rect.Bottom; ++i) {
        int right = rect.Right - 1, bottom = rect.Bottom - 1;
        canvas.Pen.Color = topColor;
        canvas.MoveTo(rect.Left, bottom);
        canvas.LineTo(rect.Left, rect.Top);
        canvas.LineTo(right, rect.Top);
        canvas.Pen.Color = bottomColor;
        canvas.MoveTo(right, rect.Top);
        canvas.LineTo(right, bottom);
        // Goes one past the left edge because the end point is not drawn; this recolours the
        // bottom left corner, so both it and the top right corner end in bottomColor.
        canvas.LineTo(rect.Left - 1, bottom);
        rect = TRect{rect.Left + 1, rect.Top + 1, rect.Right - 1, rect.Bottom - 1};
    }
}

// Negative sides become 0. FPixels is sized from the clamped members, which works because they are
// declared before it.
TPixelCanvas::TPixelCanvas(int width, int height, TColor background)
    : FWidth(std::max(width, 0)), FHeight(std::max(height, 0)),
      FPixels(std::size_t(FWidth) * FHeight, ColorToRGB(background)) {}

void TPixelCanvas::Fill(const TRect &rect, TColor rgb) {
    int x0 = std::max(rect.Left, 0), x1 = std::min(rect.Right, FWidth);
    int y0 = std::max(rect.Top, 0), y1 = std::min(rect.Bottom, FHeight);
    if (x0 >= x1)
        return; // wholly beside the surface
    for (int y = y0; y < y1; ++y)
        std::fill(FPixels.begin() + std::ptrdiff_t(y) * FWidth + x0,
                  FPixels.begin() + std::ptrdiff_t(y) * FWidth + x1, rgb);
}
