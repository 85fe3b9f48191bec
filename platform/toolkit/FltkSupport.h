// What the toolkit's own sources share about FLTK: creating widgets outside any
// group, fonts and colours in FLTK's terms, and a canvas that draws on a window.
#pragma once

#include "platform/toolkit/Graphics.h"

#include <FL/Enumerations.H>
#include <FL/Fl_Group.H>

class Fl_Widget;

// Creates a widget while no FLTK group is current, so it lands in no group until added.
template <class W, class... A> W *NewWidget(A &&...args) {
    Fl_Group *current = Fl_Group::current();
    Fl_Group::current(nullptr);
    W *widget = new W(std::forward<A>(args)...);
    if constexpr (std::is_base_of_v<Fl_Group, W>) {
        widget->end();
        widget->resizable(nullptr); // our own alignment places the children
    }
    Fl_Group::current(current);
    return widget;
}

// The FLTK font for a font: Courier faces fixed, every other face proportional.
Fl_Font FlFontFace(const TFont &font);
// The FLTK font size: the character height in pixels.
Fl_Fontsize FlFontSize(const TFont &font);
// The FLTK colour for a colour.
Fl_Color FlColor(TColor color);

// Draws onto the window of a widget, in the widget's client coordinates, clipped to it.
class TFltkCanvas : public TCanvas {
  public:
    explicit TFltkCanvas(Fl_Widget &widget) : FWidget(widget) {}

  protected:
    void Fill(const TRect &rect, TColor rgb) override;

  private:
    Fl_Widget &FWidget;
};
