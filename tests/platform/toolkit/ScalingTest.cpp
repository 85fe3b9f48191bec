// The desktop's scale from what desktops set: OMBREL_SCALE over GDK_SCALE over
// Xft.dpi, never their product, kept between 1 and 8.
#include "platform/toolkit/Scaling.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(DesktopScale, TheStrongestSourceSetGivesTheScale) {
    struct TCase {
        const char *Ombrel, *Gdk, *Dpi;
        double Scale;
        bool Warned;
    };
    const TCase cases[] = {
        {nullptr, nullptr, nullptr, 1, false},
        {nullptr, nullptr, "96", 1, false},
        {nullptr, nullptr, "192", 2, false},
        {nullptr, nullptr, "144", 1.5, false},
        {nullptr, nullptr, "72", 1, false},   // never below the descriptions' size
        {nullptr, nullptr, "2000", 8, false}, // nor beyond 8
        {nullptr, nullptr, "lots", 1, false}, // a resource that is no number: none
        {nullptr, "2", nullptr, 2, false},
        {nullptr, "2", "192", 2, false},     // a 2x desktop sets both: 2, not 4
        {nullptr, "1", "192", 1, false},     // GDK_SCALE before Xft.dpi
        {nullptr, "1.5", "144", 1.5, false}, // GTK takes whole numbers only: Xft.dpi
        {nullptr, "0", nullptr, 1, false},
        {"1.5", nullptr, nullptr, 1.5, false},
        {"1", "2", "192", 1, false}, // OMBREL_SCALE before both
        {"3", "2", "192", 3, false},
        {" 2", nullptr, nullptr, 2, false},
        {"abc", "2", nullptr, 2, true}, // passed over, with a warning
        {"0.5", nullptr, "192", 2, true},
        {"9", nullptr, nullptr, 1, true},
        {"", nullptr, nullptr, 1, true},
        {"2x", nullptr, nullptr, 1, true},
    };
    for (const TCase &c : cases) {
        std::string warning = "stale";
        EXPECT_DOUBLE_EQ(DesktopScale({c.Ombrel, c.Gdk, c.Dpi}, warning), c.Scale)
            << (c.Ombrel ? c.Ombrel : "-") << " " << (c.Gdk ? c.Gdk : "-") << " "
            << (c.Dpi ? c.Dpi : "-");
        EXPECT_EQ(!warning.empty(), c.Warned) << warning;
        if (c.Warned) {
            EXPECT_NE(warning.find(std::string("OMBREL_SCALE=") + c.Ombrel), std::string::npos);
        }
    }
}

TEST(LayoutScale, PixelsRoundToTheNearestAndPicturesTakeTheWholePart) {
    struct TCase {
        double Scale;
        int Pixels19, Pixels20, Picture;
    };
    const TCase cases[] = {{1, 19, 20, 1}, {1.5, 29, 30, 1}, {2, 38, 40, 2}, {2.5, 48, 50, 2}};
    for (const TCase &c : cases) {
        SetLayoutScale(c.Scale);
        EXPECT_EQ(ScalePixels(19), c.Pixels19) << c.Scale;
        EXPECT_EQ(ScalePixels(20), c.Pixels20) << c.Scale;
        EXPECT_EQ(ScalePixels(-11), -int(std::lround(11 * c.Scale))) << c.Scale;
        EXPECT_EQ(PictureScale(), c.Picture) << c.Scale;
    }
    SetLayoutScale(1);
}

} // namespace
