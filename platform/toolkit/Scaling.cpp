// The desktop's scale, from the variables and resources that desktops set for it.
// GTK takes GDK_SCALE as a whole number and fonts follow Xft.dpi; a desktop at 2x
// often sets both, so the first one found is the scale, never their product.
#include "platform/toolkit/Scaling.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr double MinScale = 1;
constexpr double MaxScale = 8;
constexpr double DesignDpi = 96; // the descriptions' pixels per inch

double Current = 1; // the layout scale

// The number the whole text spells, or NaN.
double Number(const char *text) {
    if (text == nullptr || *text == '\0')
        return NAN;
    char *end = nullptr;
    double value = std::strtod(text, &end);
    while (*end == ' ' || *end == '\t')
        ++end;
    return *end == '\0' && std::isfinite(value) ? value : NAN;
}

double Clamped(double scale) { return std::clamp(scale, MinScale, MaxScale); }

} // namespace

double DesktopScale(const TScaleSources &sources, std::string &warning) {
    warning.clear();
    if (sources.OmbrelScale != nullptr) {
        double scale = Number(sources.OmbrelScale);
        if (scale >= MinScale && scale <= MaxScale)
            return scale;
        warning = "OMBREL_SCALE=" + std::string(sources.OmbrelScale) +
                  " is not a scale from 1 to 8 (such as 1.5 or 2); the desktop's scale is used";
    }
    double gdk = Number(sources.GdkScale);
    if (gdk >= 1 && gdk == std::floor(gdk))
        return Clamped(gdk);
    double dpi = Number(sources.XftDpi);
    if (dpi > 0)
        return Clamped(dpi / DesignDpi);
    return 1;
}

double LayoutScale() { return Current; }

void SetLayoutScale(double scale) { Current = Clamped(scale); }

int ScalePixels(int designPixels) { return int(std::lround(designPixels * Current)); }

int PictureScale() { return int(std::floor(Current)); }
