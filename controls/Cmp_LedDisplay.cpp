// The LED bar-graph control. N cells are spread over the bar by integer division
// (cell n starts at n * W div N) and each LED is its cell shrunk by one pixel, the
// remainder going into the gaps and an end strip. W and H are the control's size in
// the descriptions' pixels, drawn at the desktop's picture scale (2 x 2 per pixel at 2x).
#include "controls/Cmp_LedDisplay.h"

#include "platform/toolkit/FormReader.h"

#include <algorithm>
#include <cstdint>

TLedDisplay::TLedDisplay(TComponent *owner) : TCustomControl(owner) {
    SetHeight(200);
    SetWidth(30);
    FOrientation = loVertical;
    FCtl3D = true;
    FSpacing = 2;
    FMax = 10;
    FPosition = 0;
    FBlockACount = 7;
    FBlockBCount = 3;
    FBlockCCount = 1;
    FActiveColor1 = clLime;
    FActiveColor2 = clYellow;
    FActiveColor3 = clRed;
    FDeadColor1 = clGreen;
    FDeadColor2 = clOlive;
    FDeadColor3 = clMaroon;
}

void TLedDisplay::SetOrientation(TLedDisplayOrientation value) {
    if (value == FOrientation)
        return;
    FOrientation = value;
    Repaint();
}

void TLedDisplay::SetCtl3D(bool value) {
    if (value == FCtl3D)
        return;
    FCtl3D = value;
    Repaint();
}

void TLedDisplay::SetSpacing(int value) {
    if (value == FSpacing)
        return;
    FSpacing = value;
    Repaint();
}

void TLedDisplay::SetMax(int value) {
    if (value == FMax)
        return;
    FMax = value;
    Repaint();
}

void TLedDisplay::SetPosition(int value) {
    if (value == FPosition)
        return;
    FPosition = value;
    // The recording writes 47 times a second: only the LEDs that change are drawn, which in
    // quiet or steady input is none. Every other LED already shows what PaintLEDs would draw.
    if (FLitShown < 0 || !CanvasReady() || FMax == 0) {
        PaintLEDs();
        return;
    }
    const int lit = Lit();
    PaintRange(std::min(lit, FLitShown), std::max(lit, FLitShown));
    FLitShown = lit;
}

void TLedDisplay::SetCount(int &count, int value) {
    if (value == count)
        return;
    count = value < 1 ? 1 : value;
    Repaint();
}

void TLedDisplay::SetBlockACount(int value) { SetCount(FBlockACount, value); }
void TLedDisplay::SetBlockBCount(int value) { SetCount(FBlockBCount, value); }
void TLedDisplay::SetBlockCCount(int value) { SetCount(FBlockCCount, value); }

void TLedDisplay::SetActiveColor1(TColor value) {
    FActiveColor1 = value;
    PaintLEDs();
}

void TLedDisplay::SetActiveColor2(TColor value) {
    FActiveColor2 = value;
    PaintLEDs();
}

void TLedDisplay::SetActiveColor3(TColor value) {
    FActiveColor3 = value;
    PaintLEDs();
}

void TLedDisplay::SetDeadColor1(TColor value) {
    FDeadColor1 = value;
    PaintLEDs();
}

void TLedDisplay::SetDeadColor2(TColor value) {
    FDeadColor2 = value;
    PaintLEDs();
}

void TLedDisplay::SetDeadColor3(TColor value) {
    FDeadColor3 = value;
    PaintLEDs();
}

TRect TLedDisplay::Cell(int n) const {
    // Products in 64 bits: a wide control with many LEDs must not overflow.
    std::int64_t count = LedCount();
    const int width = CanvasWidth(), height = CanvasHeight();
    if (FOrientation == loHorizontal) {
        int x0 = int(n * std::int64_t(width) / count);
        return TRect{x0, 1, int(x0 + width / count - FSpacing), height - 1};
    }
    int y0 = int((count - 1 - n) * std::int64_t(height) / count);
    return TRect{1, y0, width - 1, int(y0 + height / count - FSpacing)};
}

int TLedDisplay::Lit() const {
    const int count = LedCount();
    const std::int64_t lit = std::int64_t(FPosition) * count / FMax;
    return int(std::clamp<std::int64_t>(lit, 0, count));
}

void TLedDisplay::PaintLEDs() {
    if (!CanvasReady()) {
        FLitShown = -1;
        return; // nothing on screen yet: the first paint draws everything
    }
    if (FMax == 0)
        SetMax(1);
    PaintRange(0, LedCount());
    FLitShown = Lit();
}

void TLedDisplay::PaintRange(int from, int to) {
    const int lit = Lit();
    TCanvas &canvas = Canvas();
    for (int n = from; n < to; ++n) {
        bool on = n < lit;
        if (n < FBlockACount)
            canvas.Brush.Color = on ? FActiveColor1 : FDeadColor1;
        else if (n < FBlockACount + FBlockBCount)
            canvas.Brush.Color = on ? FActiveColor2 : FDeadColor2;
        else
            canvas.Brush.Color = on ? FActiveColor3 : FDeadColor3;
        TRect cell = Cell(n);
        canvas.FillRect(TRect{cell.Left + 1, cell.Top + 1, cell.Right - 1, cell.Bottom - 1});
    }
}

void TLedDisplay::Paint() {
    if (FCtl3D) {
        for (int n = LedCount() - 1; n >= 0; --n) {
            TRect cell = Cell(n);
            Frame3D(Canvas(), cell, clBtnShadow, clBtnHighlight, 1);
        }
    }
    PaintLEDs();
}

namespace {

// Makes the class and its properties known to form descriptions, before main runs: any
// program that names TLedDisplay links this file, and with it this registration.
[[maybe_unused]] const bool Registered = [] {
    TClassInfo info;
    info.Name = "TLedDisplay";
    info.Create = [](TComponent *owner) -> TComponent * { return new TLedDisplay(owner); };
    AddControlProperties(info);
#define LED_PROPERTY(name, read)                                                                   \
    info.Add(#name, [](TComponent &c, const TValue &v, TReader &r) {                               \
        static_cast<TLedDisplay &>(c).Set##name(read);                                             \
    })
    LED_PROPERTY(Orientation, TLedDisplayOrientation(r.Enum(v, {"loHorizontal", "loVertical"})));
    LED_PROPERTY(Ctl3D, r.Boolean(v));
    LED_PROPERTY(Spacing, r.Integer(v));
    LED_PROPERTY(Max, r.Integer(v));
    LED_PROPERTY(Position, r.Integer(v));
    LED_PROPERTY(BlockACount, r.Integer(v));
    LED_PROPERTY(BlockBCount, r.Integer(v));
    LED_PROPERTY(BlockCCount, r.Integer(v));
    LED_PROPERTY(ActiveColor1, r.Color(v));
    LED_PROPERTY(ActiveColor2, r.Color(v));
    LED_PROPERTY(ActiveColor3, r.Color(v));
    LED_PROPERTY(DeadColor1, r.Color(v));
    LED_PROPERTY(DeadColor2, r.Color(v));
    LED_PROPERTY(DeadColor3, r.Color(v));
#undef LED_PROPERTY
    RegisterClass(std::move(info));
    return true;
}();

} // namespace
