// Custom-drawn controls: the widget's draw() and the immediate repaint share one
// path, erase then Paint, so what a write draws equals what an expose draws.
#include "platform/toolkit/CustomControl.h"

#include "platform/toolkit/FltkSupport.h"
#include "platform/toolkit/Scaling.h"

#include <FL/Fl_Widget.H>

#include <cmath>

class TCustomControl::TWidget : public Fl_Widget {
  public:
    explicit TWidget(TCustomControl &control) : Fl_Widget(0, 0, 0, 0), FControl(control) {}
    void draw() override { FControl.Repaint(); }

  private:
    TCustomControl &FControl;
};

TCustomControl::TCustomControl(TComponent *owner) : TControl(owner) {
    auto *widget = NewWidget<TWidget>(*this);
    SetWidget(widget);
    FScreenCanvas = std::make_unique<TFltkCanvas>(*widget);
}

TCustomControl::~TCustomControl() = default;

bool TCustomControl::CanvasReady() const { return FSurface != nullptr || Showing(); }

TCanvas &TCustomControl::Canvas() {
    TCanvas &canvas = FSurface != nullptr ? *FSurface : *FScreenCanvas;
    canvas.SetScale(PictureScale());
    return canvas;
}

int TCustomControl::CanvasWidth() const { return int(std::lround(Width() / LayoutScale())); }

int TCustomControl::CanvasHeight() const { return int(std::lround(Height() / LayoutScale())); }

void TCustomControl::Repaint() {
    if (!CanvasReady())
        return;
    TCanvas &canvas = Canvas();
    canvas.Brush.Color = Color();
    const int scale = canvas.Scale(); // the whole control, also where the last pixel is cut
    canvas.FillRect(TRect{0, 0, (Width() + scale - 1) / scale, (Height() + scale - 1) / scale});
    Paint();
}

void TCustomControl::SetPixelSurface(TPixelCanvas *value) { FSurface = value; }
