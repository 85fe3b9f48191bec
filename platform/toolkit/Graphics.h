// Colours, fonts, pixel pictures and the drawing canvas. A canvas draws either
// onto a window on screen (through FLTK) or onto an in-memory pixel surface, so
// the same drawing code can be checked pixel by pixel without a display.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// An RGB colour 0x00BBGGRR, or a system colour 0xFF0000nn (nn: the system colour index).
using TColor = std::uint32_t;

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clNone = 0x1FFFFFFF; // no colour: a transparent pixel of a picture
constexpr TColor clWindow = 0xFF000005;
constexpr TColor clWindowText = 0xFF000008;
constexpr TColor clBtnFace = 0xFF00000F;
constexpr TColor clBtnShadow = 0xFF000010;
constexpr TColor clBtnHighlight = 0xFF000014;

// An RGB colour from its three parts.
constexpr TColor RGB(int r, int g, int b) { return TColor(r) | TColor(g) << 8 | TColor(b) << 16; }

// The RGB colour shown for a colour: system colours map to fixed colours of ours.
TColor ColorToRGB(TColor color);

// The colour named by a description identifier such as "clLime"; false if there is none.
bool ColorFromIdent(const std::string &ident, TColor &color);

// A clear description of bad picture data, a bad form description or a misused control.
class EToolkitError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A rectangle covering x in [Left, Right) and y in [Top, Bottom).
struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    bool operator==(const TRect &) const = default;
};

enum TFontStyle : std::uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4 };

// A font as forms describe it; the face decides between a fixed and a proportional font.
struct TFont {
    std::string Name = "MS Sans Serif"; // face name
    int Height = -11;                   // negative: character height in pixels
    TColor Color = clWindowText;        // text colour
    std::string Charset = "DEFAULT_CHARSET";
    int Style = 0; // TFontStyle bits
    bool operator==(const TFont &) const = default;
};

// A pixel picture held as RGB colours (clNone: a transparent pixel), drawn in code with
// SetSize and SetPixel, or read from XPM lines: "w h colours 1", one line per colour
// ("k c #000000", or "k c None" for a transparent pixel), then one line per row.
class TBitmap {
  public:
    static constexpr int MaxSide = 32767; // the largest width or height, as X11 draws

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    bool Empty() const { return FWidth == 0 || FHeight == 0; }
    // The colour of a pixel inside the picture: RGB or clNone.
    TColor Pixel(int x, int y) const { return FPixels[std::size_t(y) * FWidth + x]; }
    // Replaces the picture with width x height pixels of fill (a colour, system colours
    // resolved, or clNone); 0 on a side gives an empty picture. Throws EToolkitError for a
    // side below 0 or above MaxSide, keeping the picture.
    void SetSize(int width, int height, TColor fill = clNone);
    // Sets one pixel to a colour (system colours resolved) or clNone; throws EToolkitError for
    // a pixel outside the picture, so a drawing fault shows at once instead of being cut off.
    void SetPixel(int x, int y, TColor color);
    // Replaces the picture; throws EToolkitError naming the fault when the lines are malformed.
    void LoadFromXpm(const std::vector<std::string> &lines);

  private:
    int FWidth = 0;              // pixels per row
    int FHeight = 0;             // rows
    std::vector<TColor> FPixels; // RGB or clNone, row by row from the top
};

struct TBrush {
    TColor Color = clWhite;
};

struct TPen {
    TColor Color = clBlack;
};

// Drawing of fills and one-pixel lines in client coordinates of one control. At a scale above
// 1 every pixel drawn covers scale x scale pixels of the surface, so that pixel pictures keep
// their sharp edges on a screen of higher resolution.
class TCanvas {
  public:
    TBrush Brush; // colour of FillRect
    TPen Pen;     // colour of lines

    virtual ~TCanvas() = default;
    int Scale() const { return FScale; }
    // A whole factor of 1 or more; below 1 counts as 1.
    void SetScale(int value) { FScale = value < 1 ? 1 : value; }
    // Fills [Left, Right) x [Top, Bottom) with the brush; an empty or inverted rectangle draws
    // nothing.
    void FillRect(const TRect &rect);
    // Moves the pen without drawing.
    void MoveTo(int x, int y);
    // Draws a line from the pen to (x, y), leaving that end point undrawn, and moves the pen there.
    void LineTo(int x, int y);

  protected:
    // Fills a non-empty rectangle of surface pixels with an RGB colour, clipped to the surface.
    virtual void Fill(const TRect &rect, TColor rgb) = 0;

  private:
    void FillScaled(const TRect &rect, TColor rgb); // Fill of a rectangle of canvas pixels

    int FPenX = 0; // where the next line starts
    int FPenY = 0;
    int FScale = 1; // surface pixels per canvas pixel, on each side
};

// Draws Width nested sunken or raised frames on the edge pixels of Rect, top and left in
// TopColor, right and bottom in BottomColor, and shrinks Rect to the inside of the last.
void Frame3D(TCanvas &canvas, TRect &rect, TColor topColor, TColor bottomColor, int width);

// An in-memory pixel surface; what lies outside it is not drawn.
class TPixelCanvas : public TCanvas {
  public:
    TPixelCanvas(int width, int height, TColor background);
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    // The RGB colour of a pixel.
    TColor Pixel(int x, int y) const { return FPixels.at(std::size_t(y) * FWidth + x); }

  protected:
    void Fill(const TRect &rect, TColor rgb) override;

  private:
    int FWidth;                  // pixels per row
    int FHeight;                 // rows
    std::vector<TColor> FPixels; // RGB, row by row from the top
};
