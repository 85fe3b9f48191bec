// Panel, picture and speed button on FLTK widgets; the picture and the button
// draw themselves so that pixels and layout are exactly ours.
#include "platform/toolkit/ExtCtrls.h"

#include "platform/toolkit/FltkSupport.h"
#include "platform/toolkit/Scaling.h"
#include "platform/toolkit/StdCtrls.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Widget.H>
#include <FL/fl_draw.H>

#include <vector>

namespace {

// Draws a picture at (x, y), each pixel as a square of the picture scale; clNone pixels and
// those of the transparent colour are left as they are.
void DrawBitmap(const TBitmap &bitmap, int x, int y, TColor transparent) {
    const int scale = PictureScale();
    for (int row = 0; row < bitmap.Height(); ++row)
        for (int col = 0; col < bitmap.Width(); ++col) {
            TColor c = bitmap.Pixel(col, row);
            if (c == transparent || c == clNone)
                continue;
            fl_color(c & 0xFF, c >> 8 & 0xFF, c >> 16 & 0xFF);
            if (scale == 1)
                fl_point(x + col, y + row);
            else
                fl_rectf(x + col * scale, y + row * scale, scale, scale);
        }
}

constexpr int GlyphGap = 4; // between a button's glyph and its caption, in design pixels

} // namespace

TPanel::TPanel(TComponent *owner) : TWinControl(owner) {
    SetWidget(NewWidget<Fl_Group>(0, 0, 185, 41));
    // A panel starts with its own colour, clBtnFace unless set, instead of following its parent's.
    SetParentColor(false);
}

void TPanel::SetBevelOuter(TBevelCut value) {
    FBevelOuter = value;
    UpdateWidget();
}

void TPanel::SetCaption(const std::string &value) {
    FCaption = value;
    UpdateWidget();
}

void TPanel::ApplyLooks() {
    // FLTK keeps the label pointer and does not copy the text, so the converted caption lives in a
    // member; whenever FShown changes, label() must be called again.
    FShown = FlLabel(FCaption);
    Widget()->box(FBevelOuter == bvNone ? FL_FLAT_BOX : FL_THIN_UP_BOX);
    Widget()->color(FlColor(Color()));
    Widget()->label(FShown.c_str());
    Widget()->align(FL_ALIGN_CENTER | FL_ALIGN_INSIDE);
    Widget()->labelfont(FlFontFace(Font()));
    Widget()->labelsize(FlFontSize(Font()));
    Widget()->labelcolor(FlColor(Font().Color));
}

class TImage::TWidget : public Fl_Widget {
  public:
    explicit TWidget(TImage &image) : Fl_Widget(0, 0, 105, 105), FImage(image) {}
    void draw() override {
        // A picture larger than the control is cut off at the control's edge.
        fl_push_clip(x(), y(), w(), h());
        fl_color(FlColor(FImage.Color()));
        fl_rectf(x(), y(), w(), h());
        DrawBitmap(FImage.Picture(), x(), y(), clNone);
        fl_pop_clip();
    }

  private:
    TImage &FImage;
};

TImage::TImage(TComponent *owner) : TControl(owner) { SetWidget(NewWidget<TWidget>(*this)); }

void TImage::SetPicture(const TBitmap &value) {
    FPicture = value;
    // A new picture of the old size still needs the redraw below, so the two steps are
    // independent.
    Fit();
    Widget()->redraw();
}

void TImage::SetAutoSize(bool value) {
    FAutoSize = value;
    Fit();
}

void TImage::Fit() {
    if (FAutoSize && !FPicture.Empty())
        SetBounds(Left(), Top(), FPicture.Width() * PictureScale(),
                  FPicture.Height() * PictureScale());
}

class TSpeedButton::TWidget : public Fl_Button {
  public:
    explicit TWidget(TSpeedButton &button) : Fl_Button(0, 0, 23, 22), FButton(button) {
        visible_focus(0);
        box(FL_UP_BOX);
        down_box(FL_DOWN_BOX);
        callback([](Fl_Widget *, void *data) { static_cast<TSpeedButton *>(data)->Click(); },
                 &button);
    }
    void draw() override {
        draw_box(value() ? down_box() : box(), FlColor(clBtnFace));
        const TFont &font = FButton.Font();
        fl_font(FlFontFace(font), FlFontSize(font));
        const TBitmap &glyph = FButton.Glyph();
        int textWidth = FButton.Caption().empty() ? 0 : int(fl_width(FButton.Caption().c_str()));
        const int scale = PictureScale();
        int glyphWidth = glyph.Empty() ? 0 : glyph.Width() * scale;
        int gap = glyphWidth > 0 && textWidth > 0 ? ScalePixels(GlyphGap) : 0;
        int left = x() + (w() - glyphWidth - gap - textWidth) / 2 + (value() ? 1 : 0);
        int down = value() ? 1 : 0;
        fl_push_clip(x() + 2, y() + 2, w() - 4, h() - 4);
        if (!glyph.Empty())
            DrawBitmap(glyph, left, y() + (h() - glyph.Height() * scale) / 2 + down,
                       glyph.Pixel(0, glyph.Height() - 1));
        if (textWidth > 0) {
            fl_color(FlColor(font.Color));
            int baseline = y() + (h() + fl_height()) / 2 - fl_descent() + down;
            fl_draw(FButton.Caption().c_str(), left + glyphWidth + gap, baseline);
        }
        fl_pop_clip();
    }

  private:
    TSpeedButton &FButton;
};

TSpeedButton::TSpeedButton(TComponent *owner) : TControl(owner) {
    SetWidget(NewWidget<TWidget>(*this));
}

void TSpeedButton::SetCaption(const std::string &value) {
    FCaption = value;
    Widget()->redraw();
}

void TSpeedButton::SetGlyph(const TBitmap &value) {
    FGlyph = value;
    Widget()->redraw();
}

void TSpeedButton::Click() {
    // Calling an empty std::function would throw, so a button without a handler does nothing.
    if (OnClick)
        OnClick(this);
}
