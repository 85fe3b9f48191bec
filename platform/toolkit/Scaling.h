// The desktop's scale: how many screen pixels one pixel of the form descriptions
// (made at 96 pixels per inch) takes. Positions, sizes and fonts follow it exactly;
// pixel pictures are drawn at its whole part, so that they stay sharp.
#pragma once

#include <string>

// Where the scale comes from, strongest first: OMBREL_SCALE (any number from 1 to 8), then
// GDK_SCALE (a whole number from 1 to 8), then Xft.dpi of the X resources over 96; 1 when none
// is set. Each value is the text as found, or nullptr where it is not set.
struct TScaleSources {
    const char *OmbrelScale = nullptr;
    const char *GdkScale = nullptr;
    const char *XftDpi = nullptr;
};

// The scale the sources give, at least 1 and at most 8. An OMBREL_SCALE that is no such
// number is passed over for the others, and Warning then says why; otherwise it is emptied.
double DesktopScale(const TScaleSources &sources, std::string &warning);

// The scale that forms created from now on are laid out at; 1 until set.
double LayoutScale();
// Sets the layout scale (TApplication::Initialize sets the desktop's); clamped to 1 to 8.
void SetLayoutScale(double scale);
// A length or position of the descriptions in screen pixels, rounded to the nearest.
int ScalePixels(int designPixels);
// The whole factor that pixel pictures are drawn at: the layout scale's whole part.
int PictureScale();
