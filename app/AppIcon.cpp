// The icon is described in a unit square, so every size is sampled from the same
// figure: two wedges from the top corners to the opposite bottom corners, broad
// at the top and narrow at the bottom. Each has a white highlight on its upper
// edge and dark-blue shade on its lower one; the green wedge lies over the lime
// one, and where it does its edges are drawn as black lines.
#include "app/AppIcon.h"

#include <cmath>
#include <string>

namespace {

constexpr TColor IconNavy = RGB(0, 0, 128);

// A wedge from (X0, Y0) to (X1, Y1) in unit coordinates, Width0 wide at its start and Width1
// at its end.
struct TWedge {
    double X0, Y0, X1, Y1;
    double Width0, Width1;
    TColor Color;
};

constexpr TWedge Lime{0.10, 0.08, 0.90, 0.92, 0.30, 0.10, clLime};
constexpr TWedge Green{0.90, 0.08, 0.10, 0.92, 0.30, 0.10, clGreen};

// Where a point lies on a wedge: Inside, and how near its upper or lower edge.
struct TPlace {
    bool Inside = false;
    bool UpperEdge = false; // within one edge band of the edge that faces up
    bool LowerEdge = false; // within one edge band of the edge that faces down
};

TPlace PlaceOn(const TWedge &wedge, double x, double y, double band) {
    double dx = wedge.X1 - wedge.X0, dy = wedge.Y1 - wedge.Y0;
    double length = std::hypot(dx, dy);
    dx /= length;
    dy /= length;
    double px = x - wedge.X0, py = y - wedge.Y0;
    double along = (px * dx + py * dy) / length;
    double across = px * -dy + py * dx; // positive on the side the normal (-dy, dx) points to
    double half = (wedge.Width0 + (wedge.Width1 - wedge.Width0) * along) / 2;
    TPlace place;
    if (along < 0 || along > 1 || std::abs(across) > half)
        return place;
    place.Inside = true;
    double downward = dx > 0 ? across : -across; // the normal points down when dx > 0
    place.UpperEdge = downward < -(half - band);
    place.LowerEdge = downward > half - band;
    return place;
}

TColor Shade(const TPlace &place, TColor body) {
    if (place.UpperEdge)
        return clWhite;
    if (place.LowerEdge)
        return IconNavy;
    return body;
}

} // namespace

TBitmap DrawAppIcon(int size) {
    if (size < 16 || size > 1024)
        throw EToolkitError("icon size " + std::to_string(size) + " is outside 16 to 1024");
    TBitmap icon;
    icon.SetSize(size, size, clNone);
    const double band = 1.6 / AppIconSize; // one and a half pixels at the window's size
    for (int row = 0; row < size; ++row)
        for (int col = 0; col < size; ++col) {
            double x = (col + 0.5) / size, y = (row + 0.5) / size;
            TPlace under = PlaceOn(Lime, x, y, band);
            TPlace over = PlaceOn(Green, x, y, band);
            if (over.Inside) {
                bool edge = over.UpperEdge || over.LowerEdge;
                icon.SetPixel(col, row, edge && under.Inside ? clBlack : Shade(over, Green.Color));
            } else if (under.Inside) {
                icon.SetPixel(col, row, Shade(under, Lime.Color));
            }
        }
    return icon;
}
