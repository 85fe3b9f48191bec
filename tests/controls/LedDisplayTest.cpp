// The LED bar-graph control drawn on a pixel surface, checked pixel by pixel.
#include "controls/Cmp_LedDisplay.h"

#include "platform/toolkit/ExtCtrls.h"
#include "platform/toolkit/Scaling.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace {

constexpr TColor Background = clBlack; // the panel the meter sits on
constexpr TColor Gray = RGB(128, 128, 128);
constexpr TColor White = RGB(255, 255, 255);

// A meter on a black panel, drawing on a pixel surface of its own size.
struct TMeterFixture {
    TPanel Panel{nullptr};
    TLedDisplay Led{nullptr};
    TPixelCanvas Surface;

    TMeterFixture(int width, int height)
        : Surface(width, height, RGB(1, 2, 3)) // a colour nothing draws: shows what was drawn
    {
        Panel.SetColor(Background);
        Led.SetParent(&Panel);
        Led.SetBounds(0, 0, width, height);
        Led.SetPixelSurface(&Surface);
    }
    ~TMeterFixture() { Led.SetParent(nullptr); }

    // Paints one pixel in a colour the control never uses, to see whether it gets drawn over.
    void Mark(int x, int y) {
        Surface.Brush.Color = clFuchsia;
        Surface.FillRect({x, y, x + 1, y + 1});
    }

    // The main window's meter: 150 x 8, 35 + 9 + 6 LEDs, no frames, no spacing, Max 32767.
    void MakeMainMeter() {
        Led.SetOrientation(loHorizontal);
        Led.SetCtl3D(false);
        Led.SetSpacing(0);
        Led.SetMax(32767);
        Led.SetBlockACount(35);
        Led.SetBlockBCount(9);
        Led.SetBlockCCount(6);
        Led.SetActiveColor1(clLime);
        Led.SetActiveColor2(clYellow);
        Led.SetActiveColor3(clRed);
        Led.SetDeadColor1(clBtnShadow);
        Led.SetDeadColor2(clBtnShadow);
        Led.SetDeadColor3(clBtnShadow);
        Led.Repaint();
    }
};

// What the main meter must show with `lit` LEDs lit: LED n is column 3n + 1, rows 2 to 5.
TColor MainMeterPixel(int x, int y, int lit) {
    if (x % 3 != 1 || y < 2 || y > 5)
        return Background;
    int n = x / 3;
    if (n >= lit)
        return Gray;
    return n < 35 ? RGB(0, 255, 0) : n < 44 ? RGB(255, 255, 0) : RGB(255, 0, 0);
}

TEST(LedDisplay, MainMeterLightsTheTruncatedShareOfFiftyLeds) {
    struct TCase {
        int Position;
        int Lit;
    };
    const TCase cases[] = {{0, 0},      {655, 0},    {656, 1}, {16384, 25}, {32766, 49},
                           {32767, 50}, {40000, 50}, {-5, 0},  {1000, 1}};
    TMeterFixture meter(150, 8);
    meter.MakeMainMeter();
    for (const TCase &c : cases) {
        meter.Led.SetPosition(c.Position);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 150; ++x)
                ASSERT_EQ(meter.Surface.Pixel(x, y), MainMeterPixel(x, y, c.Lit))
                    << "Position " << c.Position << " at (" << x << ", " << y << ")";
    }
}

// On a screen of higher resolution the layout gives the meter more pixels; it draws the same
// picture at the scale's whole factor, each of its pixels a square block.
TEST(LedDisplay, AtAHigherLayoutScaleTheSamePictureIsDrawnAtTheWholeFactor) {
    struct TScaleBack {
        ~TScaleBack() { SetLayoutScale(1); }
    } scaleBack;
    struct TCase {
        double Scale;
        int Factor; // screen pixels per picture pixel, on each side
    };
    for (const TCase c : {TCase{2, 2}, TCase{3, 3}, TCase{1.5, 1}}) {
        for (bool framed : {false, true}) {
            for (int position : {0, 16384, 32767}) {
                SetLayoutScale(1);
                TMeterFixture plain(150, 8);
                plain.MakeMainMeter();
                plain.Led.SetCtl3D(framed);
                plain.Led.SetPosition(position);
                SetLayoutScale(c.Scale);
                const int width = ScalePixels(150), height = ScalePixels(8);
                TMeterFixture scaled(width, height);
                scaled.MakeMainMeter();
                scaled.Led.SetCtl3D(framed);
                scaled.Led.SetPosition(position);
                for (int y = 0; y < height; ++y)
                    for (int x = 0; x < width; ++x) {
                        const int px = x / c.Factor, py = y / c.Factor;
                        const TColor expected =
                            px < 150 && py < 8 ? plain.Surface.Pixel(px, py) : Background;
                        ASSERT_EQ(scaled.Surface.Pixel(x, y), expected)
                            << "scale " << c.Scale << (framed ? " framed" : "") << " Position "
                            << position << " at (" << x << ", " << y << ")";
                    }
            }
        }
    }
}

TEST(LedDisplay, ConstructorGivesAFramedDarkVerticalBarOfElevenLeds) {
    TMeterFixture meter(30, 200);
    TLedDisplay fresh(nullptr);
    EXPECT_EQ(fresh.Width(), 30);
    EXPECT_EQ(fresh.Height(), 200);
    EXPECT_EQ(fresh.Orientation(), loVertical);
    EXPECT_TRUE(fresh.Ctl3D());
    EXPECT_EQ(fresh.Spacing(), 2);
    EXPECT_EQ(fresh.Max(), 10);
    EXPECT_EQ(fresh.Position(), 0);
    EXPECT_EQ(fresh.BlockACount() + fresh.BlockBCount() + fresh.BlockCCount(), 11);

    meter.Led.Repaint();
    // 200 div 11 = 18 rows per cell, the bottom cell (LED 0) starting at 10 * 200 div 11 = 181.
    struct TLed {
        int N;
        int Top; // first row of the cell
        TColor Dark;
    };
    const TLed leds[] = {{0, 181, RGB(0, 128, 0)},
                         {6, 72, RGB(0, 128, 0)},
                         {7, 54, RGB(128, 128, 0)},
                         {9, 18, RGB(128, 128, 0)},
                         {10, 0, RGB(128, 0, 0)}};
    for (const TLed &led : leds) {
        // Cell [1, 29) x [Top, Top + 16): shadow on the top row and left column, highlight on
        // the right column and bottom row (so two corners are highlight), the LED inside.
        for (int y = led.Top; y < led.Top + 16; ++y)
            for (int x = 1; x < 29; ++x) {
                bool bottom = y == led.Top + 15, right = x == 28;
                bool top = y == led.Top, left = x == 1;
                TColor want = bottom || right ? White : top || left ? Gray : led.Dark;
                ASSERT_EQ(meter.Surface.Pixel(x, y), want)
                    << "LED " << led.N << " at (" << x << ", " << y << ")";
            }
    }
    for (int y = 0; y < 200; ++y) {
        EXPECT_EQ(meter.Surface.Pixel(0, y), Background);
        EXPECT_EQ(meter.Surface.Pixel(29, y), Background);
    }
    for (int y = 197; y < 200; ++y) // the remainder of 200 over 11 cells, below the bottom cell
        EXPECT_EQ(meter.Surface.Pixel(15, y), Background);
}

TEST(LedDisplay, WidthThatIsNoMultipleOfTheCountKeepsLedsEqual) {
    TMeterFixture meter(100, 6); // 11 LEDs: 100 = 11 * 9 + 1
    meter.Led.SetOrientation(loHorizontal);
    meter.Led.SetCtl3D(false);
    meter.Led.SetSpacing(0);
    std::vector<int> starts, widths;
    for (int x = 0; x < 100; ++x) {
        bool led = meter.Surface.Pixel(x, 2) != Background;
        if (led && (x == 0 || meter.Surface.Pixel(x - 1, 2) == Background)) {
            starts.push_back(x);
            widths.push_back(0);
        }
        if (led)
            ++widths.back();
    }
    ASSERT_EQ(starts.size(), 11u);
    for (int width : widths)
        EXPECT_EQ(width, 7); // 100 div 11 - 0 - 2
    for (std::size_t i = 1; i < starts.size(); ++i) {
        int pitch = starts[i] - starts[i - 1];
        EXPECT_TRUE(pitch == 9 || pitch == 10) << "pitch " << pitch << " before LED " << i;
    }
    EXPECT_EQ(meter.Surface.Pixel(99, 2), Background); // the strip at the right end
}

TEST(LedDisplay, PositionWriteDrawsOnlyTheLedsAndAnUnchangedOneNothing) {
    TMeterFixture meter(150, 8);
    meter.MakeMainMeter();
    meter.Mark(0, 0); // background: a Position write must not erase it
    meter.Mark(4, 2); // LED 1: the next write repaints it
    meter.Led.SetPosition(16384);
    EXPECT_EQ(meter.Surface.Pixel(0, 0), RGB(255, 0, 255));
    EXPECT_EQ(meter.Surface.Pixel(4, 2), RGB(0, 255, 0));

    meter.Mark(4, 2);
    meter.Led.SetPosition(16384);
    EXPECT_EQ(meter.Surface.Pixel(4, 2), RGB(255, 0, 255)) << "an unchanged Position drew";
    meter.Led.SetPosition(16000); // still 25 LEDs lit
    EXPECT_EQ(meter.Surface.Pixel(4, 2), RGB(255, 0, 255)) << "a Position that lights the same";

    // From 25 to 30 lit and back to 20: only LEDs 25 to 29, then 20 to 29 change.
    meter.Mark(4, 2);
    meter.Mark(121, 2); // LED 40, dark throughout
    meter.Led.SetPosition(19661);
    EXPECT_EQ(meter.Surface.Pixel(88, 2), RGB(0, 255, 0)) << "LED 29 lit";
    EXPECT_EQ(meter.Surface.Pixel(4, 2), RGB(255, 0, 255)) << "LED 1 stays as it was";
    EXPECT_EQ(meter.Surface.Pixel(121, 2), RGB(255, 0, 255)) << "LED 40 stays as it was";
    meter.Led.SetPosition(13107);
    EXPECT_EQ(meter.Surface.Pixel(61, 2), Gray) << "LED 20 dark";
    EXPECT_EQ(meter.Surface.Pixel(88, 2), Gray) << "LED 29 dark";
    EXPECT_EQ(meter.Surface.Pixel(58, 2), RGB(0, 255, 0)) << "LED 19 still lit";

    meter.Led.SetActiveColor1(clLime); // colours redraw even when unchanged
    EXPECT_EQ(meter.Surface.Pixel(4, 2), RGB(0, 255, 0));
    EXPECT_EQ(meter.Surface.Pixel(0, 0), RGB(255, 0, 255));

    meter.Led.SetSpacing(1); // geometry repaints the whole control, background included
    EXPECT_EQ(meter.Surface.Pixel(0, 0), Background);
}

TEST(LedDisplay, WriteRulesOfCountsAndMax) {
    TMeterFixture meter(30, 200);
    meter.Led.SetBlockCCount(-4);
    EXPECT_EQ(meter.Led.BlockCCount(), 1);
    meter.Led.SetBlockACount(0);
    EXPECT_EQ(meter.Led.BlockACount(), 1);

    // Writing 0 to a count holding 1 differs from the stored value: it repaints.
    meter.Mark(0, 0);
    meter.Led.SetBlockACount(0);
    EXPECT_EQ(meter.Surface.Pixel(0, 0), Background);
    meter.Mark(0, 0);
    meter.Led.SetBlockACount(1); // equal: nothing happens
    EXPECT_EQ(meter.Surface.Pixel(0, 0), RGB(255, 0, 255));

    meter.Led.SetMax(0); // the repaint meets Max 0 and writes 1 through the rule
    EXPECT_EQ(meter.Led.Max(), 1);
}

TEST(LedDisplay, NegativeOrHugeValuesLightNothingOrEverything) {
    TMeterFixture meter(150, 8);
    meter.MakeMainMeter();
    meter.Led.SetMax(-100);
    meter.Led.SetPosition(50);
    EXPECT_EQ(meter.Surface.Pixel(1, 2), Gray) << "a positive Position over a negative Max";
    // Position x N leaves 32 bits here: it is formed in 64 bits, so all 50 LEDs light.
    meter.Led.SetMax(INT_MAX);
    meter.Led.SetPosition(INT_MAX);
    EXPECT_EQ(meter.Surface.Pixel(148, 2), RGB(255, 0, 0));
    EXPECT_EQ(meter.Surface.Pixel(1, 2), RGB(0, 255, 0));
}

TEST(LedDisplay, LedsSmallerThanNothingAreNotDrawn) {
    TMeterFixture meter(150, 8);
    meter.MakeMainMeter();
    meter.Led.SetCtl3D(true);
    meter.Led.SetSpacing(6); // cells of 3 - 6 pixels: no cell, no frame, no LED
    for (int x = 0; x < 150; ++x)
        for (int y = 0; y < 8; ++y)
            ASSERT_EQ(meter.Surface.Pixel(x, y), Background) << x << ", " << y;
}

TEST(LedDisplay, WritesBeforeTheControlIsOnScreenDrawNothingAndFailNothing) {
    TLedDisplay led(nullptr); // no surface, no window
    led.SetPosition(7);
    led.SetMax(0);
    led.SetActiveColor2(clBlue);
    led.PaintLEDs();
    EXPECT_EQ(led.Position(), 7);
    EXPECT_EQ(led.Max(), 0) << "the guard acts when the LEDs are next painted";
}

} // namespace
