// Status bar and page control. The status bar draws itself: lowered panels in the
// button-face colour, each text clipped at its panel, the grip's diagonal ridges.
#include "platform/toolkit/ComCtrls.h"

#include "platform/toolkit/FltkSupport.h"
#include "platform/toolkit/Scaling.h"
#include "platform/toolkit/StdCtrls.h"

#include <FL/Fl_Group.H>
#include <FL/Fl_Tabs.H>
#include <FL/Fl_Widget.H>
#include <FL/fl_draw.H>

#include <algorithm>

namespace {

constexpr int TabHeight = 20; // the strip of tabs above the pages, in design pixels
constexpr int PanelInset = 2; // from the bar's top and between panels, in design pixels
constexpr int PageInset = 2;  // the page frame around a tab sheet, in design pixels

} // namespace

void TStatusPanel::SetText(const std::string &value) {
    FText = value;
    FBar->Widget()->redraw();
}

void TStatusPanel::SetWidth(int value) {
    FWidth = value;
    FBar->Widget()->redraw();
}

void TStatusPanel::SetBevel(TStatusPanelBevel value) {
    FBevel = value;
    FBar->Widget()->redraw();
}

class TStatusBar::TWidget : public Fl_Widget {
  public:
    explicit TWidget(TStatusBar &bar) : Fl_Widget(0, 0, 100, 19), FBar(bar) {}
    void draw() override {
        fl_push_clip(x(), y(), w(), h());
        fl_color(FlColor(clBtnFace));
        fl_rectf(x(), y(), w(), h());
        const TFont &font = FBar.Font();
        fl_font(FlFontFace(font), FlFontSize(font));
        int left = x();
        const int inset = ScalePixels(PanelInset);
        for (int i = 0; i < FBar.Panels.Count(); ++i) {
            TStatusPanel &panel = FBar.Panels[i];
            int top = y() + inset, width = panel.Width(), height = h() - inset;
            if (panel.Bevel() == pbLowered) {
                fl_color(FlColor(clBtnShadow));
                fl_xyline(left, top, left + width - 2);
                fl_yxline(left, top, top + height - 2);
                fl_color(FlColor(clBtnHighlight));
                fl_xyline(left, top + height - 1, left + width - 1);
                fl_yxline(left + width - 1, top, top + height - 1);
            }
            fl_push_clip(left + 2, top + 1, width - 4, height - 2);
            fl_color(FlColor(font.Color));
            fl_draw(panel.Text().c_str(), left + inset,
                    top + (height + fl_height()) / 2 - fl_descent());
            fl_pop_clip();
            left += width + inset;
        }
        if (FBar.SizeGrip()) {
            // Three ridges, each a highlight line and two shadow lines, every line as thick as
            // the picture scale.
            const int scale = PictureScale();
            int right = x() + w() - 1, bottom = y() + h() - 1;
            for (int d = 3 * scale; d <= 11 * scale; d += 4 * scale)
                for (int line = 0; line < 3 * scale; ++line) {
                    fl_color(FlColor(line < scale ? clBtnHighlight : clBtnShadow));
                    fl_line(right - d + line, bottom, right, bottom - d + line);
                }
        }
        fl_pop_clip();
    }

  private:
    TStatusBar &FBar;
};

TStatusBar::TStatusBar(TComponent *owner) : TControl(owner) {
    SetWidget(NewWidget<TWidget>(*this));
    SetAlign(alBottom);
}

TStatusPanel &TStatusBar::TPanels::Add() {
    FPanels.emplace_back(FBar);
    FBar.Widget()->redraw();
    return FPanels.back();
}

void TStatusBar::SetSizeGrip(bool value) {
    FSizeGrip = value;
    Widget()->redraw();
}

namespace {

// FLTK's tabs with the desktop's page frame: white on the top and left, black with a grey
// inner line on the right and bottom, the top line open under the active tab.
class TPages : public Fl_Tabs {
  public:
    TPages(int x, int y, int w, int h) : Fl_Tabs(x, y, w, h) {}
    void draw() override {
        Fl_Tabs::draw();
        const int tabs = ScalePixels(TabHeight);
        int left = x(), top = y() + tabs - 1, right = x() + w() - 1, bottom = y() + h() - 1;
        int tabStart = right, tabEnd = right; // the active tab's columns
        for (int column = left; column <= right; ++column)
            if (value() != nullptr && which(column, y() + tabs / 2) == value()) {
                tabStart = std::min(tabStart, column);
                tabEnd = column;
            }
        fl_color(FlColor(clBtnHighlight));
        fl_yxline(left, top, bottom - 1);
        if (tabStart > left + 1)
            fl_xyline(left, top, tabStart - 1);
        if (tabEnd + 1 < right)
            fl_xyline(tabEnd + 1, top, right - 1);
        fl_color(FlColor(clBtnShadow));
        fl_xyline(left + 1, bottom - 1, right - 1);
        fl_yxline(right - 1, top + 1, bottom - 1);
        fl_color(FL_BLACK);
        fl_xyline(left, bottom, right);
        fl_yxline(right, top, bottom);
    }
};

} // namespace

TPageControl::TPageControl(TComponent *owner) : TWinControl(owner) {
    SetWidget(NewWidget<TPages>(0, 0, 289, 193));
}

Fl_Group *TPageControl::ClientGroup() const { return Widget()->as_group(); }

TTabSheet *TPageControl::ActivePage() const {
    auto *tabs = static_cast<Fl_Tabs *>(Widget());
    for (TControl *child : Controls())
        if (child->Widget() == tabs->value())
            return dynamic_cast<TTabSheet *>(child);
    return nullptr;
}

void TPageControl::SetActivePage(TTabSheet *page) {
    // Null or a sheet of another page control leaves the current page as it is.
    if (page != nullptr && page->Parent() == this)
        static_cast<Fl_Tabs *>(Widget())->value(page->Widget());
}

void TPageControl::Realign() {
    auto *tabs = static_cast<Fl_Tabs *>(Widget());
    Fl_Widget *active = tabs->value();
    for (TControl *child : Controls())
        PlaceChild(child, {ScalePixels(PageInset), ScalePixels(TabHeight),
                           Width() - ScalePixels(PageInset), Height() - ScalePixels(PageInset)});
    for (TControl *child : Controls())
        child->UpdateWidget();
    tabs->value(active); // updating shows every sheet; only the active one stays visible
}

TTabSheet::TTabSheet(TComponent *owner) : TWinControl(owner) {
    SetWidget(NewWidget<Fl_Group>(0, 0, 100, 100));
}

void TTabSheet::SetCaption(const std::string &value) {
    FCaption = value;
    UpdateWidget();
}

void TTabSheet::ApplyLooks() {
    // FLTK's label keeps the pointer, not a copy, so the text has to live in a member while the
    // widget uses it.
    FShown = FlLabel(FCaption);
    Widget()->label(FShown.c_str());
    Widget()->box(FL_FLAT_BOX);
    Widget()->color(FlColor(Color()));
    // Fl_Tabs paints the active tab in the sheet's selection colour, so setting both alike makes
    // tab and page match.
    Widget()->selection_color(FlColor(Color()));
    Widget()->labelfont(FlFontFace(Font()));
    Widget()->labelsize(FlFontSize(Font()));
}
