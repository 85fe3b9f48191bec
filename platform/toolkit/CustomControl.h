// The base of controls that draw themselves: a canvas, a paint operation that the
// toolkit calls whenever the control must be drawn, and an immediate repaint. The
// canvas draws on the window on screen, or on a pixel surface lent by a test.
#pragma once

#include "platform/toolkit/Controls.h"

#include <memory>

class TCustomControl : public TControl {
  public:
    explicit TCustomControl(TComponent *owner);
    ~TCustomControl() override;

    // True while drawing reaches something: the control is on screen or has a pixel surface.
    bool CanvasReady() const;
    // Where drawing goes, straight away, inside or outside a paint cycle; check CanvasReady first.
    // It draws at the desktop's picture scale: see CanvasWidth.
    TCanvas &Canvas();
    // The size the control draws at: its size in the descriptions' pixels (Width and Height
    // over the layout scale), which the canvas shows at the whole picture scale.
    int CanvasWidth() const;
    int CanvasHeight() const;
    // Erases the control with its background colour and runs Paint, before returning.
    void Repaint();
    // Draws on this surface (sized like the control) instead of the screen; nullptr ends it.
    void SetPixelSurface(TPixelCanvas *surface);

  protected:
    // Draws the control; the background has been erased already.
    virtual void Paint() = 0;

  private:
    class TWidget;
    std::unique_ptr<TCanvas> FScreenCanvas; // draws on the window
    TPixelCanvas *FSurface = nullptr;       // lent by a test; replaces the screen
};
