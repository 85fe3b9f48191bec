// Label, memo, check box and combo box on FLTK widgets. The memo's editor needs a
// display even to be built, so its text lives in a buffer of its own until then.
#include "platform/toolkit/StdCtrls.h"

#include "platform/toolkit/FltkSupport.h"
#include "platform/toolkit/Scaling.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Input_Choice.H>
#include <FL/Fl_Menu_Button.H>
#include <FL/Fl_Scrollbar.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Text_Editor.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cstdlib>

std::string FlLabel(const std::string &caption) {
    std::string label;
    for (std::size_t i = 0; i < caption.size(); ++i) {
        char c = caption[i];
        if (c == '\r') {
            label += '\n';
            if (i + 1 < caption.size() && caption[i + 1] == '\n')
                ++i;
            continue;
        }
        label += c;
        if (c == '@')
            label += '@';
    }
    return label;
}

TLabel::TLabel(TComponent *owner) : TControl(owner) {
    auto *box = NewWidget<Fl_Box>(0, 0, 65, 13);
    box->box(FL_NO_BOX);
    box->align(FL_ALIGN_LEFT | FL_ALIGN_TOP | FL_ALIGN_INSIDE); // a longer text may run past
    SetWidget(box);
}

void TLabel::SetCaption(const std::string &value) {
    FCaption = value;
    UpdateWidget();
}

void TLabel::ApplyLooks() {
    FShown = FlLabel(FCaption);
    Widget()->label(FShown.c_str());
    Widget()->labelfont(FlFontFace(Font()));
    Widget()->labelsize(FlFontSize(Font()));
    Widget()->labelcolor(FlColor(Font().Color));
    if (Widget()->parent() != nullptr)
        Widget()->parent()->redraw(); // no box of its own: the parent paints the background
}

// FLTK's editor shows its scroll bar only while the text overflows; a memo with ssVertical
// shows one always, so the editor keeps its own bars hidden (the mouse wheel still scrolls
// through them) and lends its scroll position to a bar beside it.
class TMemo::TEditor : public Fl_Text_Editor {
  public:
    TEditor(int x, int y, int w, int h) : Fl_Text_Editor(x, y, w, h) {}
    ~TEditor() override { Fl::remove_timeout(RedrawBar, FBar); }
    void Follow(Fl_Scrollbar *bar) {
        Fl::remove_timeout(RedrawBar, FBar);
        FBar = bar;
        if (FBar != nullptr)
            FBar->callback(
                [](Fl_Widget *scrollbar, void *editor) {
                    auto *self = static_cast<TEditor *>(editor);
                    int line = static_cast<Fl_Scrollbar *>(scrollbar)->value();
                    if (line != self->mTopLineNum)
                        self->scroll(line, self->mHorizOffset);
                },
                this);
    }
    void draw() override {
        bool all = (damage() & FL_DAMAGE_ALL) != 0;
        mVScrollBar->clear_visible();
        mHScrollBar->clear_visible();
        Fl_Text_Editor::draw();
        if (all) {
            // Where a bar of its own would lie, FLTK draws nothing: the background goes there.
            int right = x() + w() - Fl::box_dw(box()) + Fl::box_dx(box());
            int textRight = text_area.x + text_area.w;
            fl_color(color());
            if (right > textRight)
                fl_rectf(textRight, text_area.y, right - textRight, text_area.h);
        }
        if (FBar == nullptr)
            return;
        // As FLTK sets its own bar: the top line, the lines in view, the lines in all.
        int top = mTopLineNum, shown = mNVisibleLines, total = mNBufferLines + 2;
        if (FBar->value() != top || FBar->slider_size() != float(shown) / float(total)) {
            FBar->value(top, shown, 1, total);
            // Not now: this drawing pass may clip the bar away and then forget it.
            Fl::add_timeout(0.0, RedrawBar, FBar);
        }
    }

  private:
    static void RedrawBar(void *bar) { static_cast<Fl_Scrollbar *>(bar)->redraw(); }

    Fl_Scrollbar *FBar = nullptr; // the bar that shows and sets the position
};

TMemo::TMemo(TComponent *owner) : TControl(owner), FBuffer(new Fl_Text_Buffer) {
    SetWidget(NewWidget<Fl_Group>(0, 0, 185, 89));
    SetParentColor(false);
    SetColor(clWindow);
}

TMemo::~TMemo() {
    // The editor reads the buffer while it is taken down, so it goes first.
    if (FEditor != nullptr) {
        Widget()->as_group()->remove(FEditor);
        delete FEditor;
    }
    delete FBuffer;
}

std::string TMemo::Text() const {
    char *text = FBuffer->text();
    std::string result(text);
    std::free(text);
    return result;
}

int TMemo::TextLength() const { return FBuffer->length(); }

void TMemo::SetText(const std::string &value) {
    // Text = Text + more is the common write: only the new end is handed to the editor, which
    // would otherwise lay the whole text out again.
    std::size_t held = std::size_t(FBuffer->length());
    if (held > 0 && value.size() >= held && value.compare(0, held, Text()) == 0) {
        FBuffer->append(value.c_str() + held);
    } else {
        FBuffer->text(value.c_str());
    }
    FollowEnd();
}

void TMemo::Append(const std::string &value) {
    FBuffer->append(value.c_str());
    FollowEnd();
}

void TMemo::Clear() { SetText(""); }

void TMemo::TLines::Add(const std::string &line) {
    int length = FMemo.FBuffer->length();
    if (length == 0 || FMemo.FBuffer->char_at(length - 1) == '\n')
        FMemo.Append(line);
    else
        FMemo.Append("\n" + line);
}

void TMemo::FollowEnd() {
    if (FEditor == nullptr)
        return;
    FEditor->insert_position(FBuffer->length());
    FEditor->show_insert_position();
}

void TMemo::SetScrollBars(TScrollStyle value) {
    FScrollBars = value;
    UpdateWidget();
}

void TMemo::SetWordWrap(bool value) {
    FWordWrap = value;
    UpdateWidget();
}

void TMemo::SetReadOnly(bool value) {
    FReadOnly = value;
    UpdateWidget();
}

void TMemo::Realize() {
    if (FEditor != nullptr)
        return;
    auto *group = Widget()->as_group();
    FEditor = NewWidget<TEditor>(group->x(), group->y(), group->w(), group->h());
    FEditor->buffer(FBuffer);
    group->add(FEditor);
    FBar = NewWidget<Fl_Scrollbar>(group->x(), group->y(), Fl::scrollbar_size(), group->h());
    FBar->linesize(3);
    group->add(FBar);
    ApplyLooks();
    FollowEnd();
}

void TMemo::ApplyLooks() {
    if (FEditor == nullptr)
        return;
    int x = Widget()->x(), y = Widget()->y(), w = Widget()->w(), h = Widget()->h();
    if (FScrollBars == ssVertical) {
        int bar = std::min(Fl::scrollbar_size(), w);
        FEditor->resize(x, y, w - bar, h);
        FBar->resize(x + w - bar, y, bar, h);
        FBar->show();
        FEditor->Follow(FBar);
    } else {
        FEditor->resize(x, y, w, h);
        FBar->hide();
        FEditor->Follow(nullptr);
    }
    FEditor->box(FL_DOWN_BOX);
    FEditor->color(FlColor(Color()));
    FEditor->textfont(FlFontFace(Font()));
    FEditor->textsize(FlFontSize(Font()));
    FEditor->textcolor(FlColor(Font().Color));
    FEditor->cursor_color(FlColor(Font().Color));
    FEditor->wrap_mode(FWordWrap ? Fl_Text_Display::WRAP_AT_BOUNDS : Fl_Text_Display::WRAP_NONE, 0);
    if (FReadOnly)
        FEditor->deactivate();
    else
        FEditor->activate();
}

TCheckBox::TCheckBox(TComponent *owner) : TControl(owner) {
    FButton = NewWidget<Fl_Check_Button>(0, 0, 97, 17);
    FButton->box(FL_FLAT_BOX);
    FButton->visible_focus(0);
    FButton->callback(
        [](Fl_Widget *, void *data) {
            auto *self = static_cast<TCheckBox *>(data);
            if (self->OnClick)
                self->OnClick(self);
        },
        this);
    SetWidget(FButton);
}

bool TCheckBox::Checked() const { return FButton->value() != 0; }

void TCheckBox::SetChecked(bool value) { FButton->value(value ? 1 : 0); }

void TCheckBox::SetCaption(const std::string &value) {
    FCaption = value;
    UpdateWidget();
}

void TCheckBox::ApplyLooks() {
    FShown = FlLabel(FCaption);
    FButton->label(FShown.c_str());
    FButton->color(FlColor(Color()));
    FButton->labelfont(FlFontFace(Font()));
    FButton->labelsize(FlFontSize(Font()));
    FButton->labelcolor(FlColor(Font().Color));
}

namespace {

constexpr int DesignedArrowWidth = 20; // the combo box's arrow button, in design pixels

// FLTK's input with a list, whose list drops below the whole field at the field's width (at
// least), as desktop combo boxes do, rather than beside its arrow.
class TDropDown : public Fl_Input_Choice {
  public:
    TDropDown(int x, int y, int w, int h) : Fl_Input_Choice(x, y, w, h) {}
    // FLTK gives the arrow button 20 pixels: at the layout scale here.
    void resize(int x, int y, int w, int h) override {
        Fl_Input_Choice::resize(x, y, w, h);
        const int arrow = std::min(ScalePixels(DesignedArrowWidth), w);
        const int dx = Fl::box_dx(box()), dy = Fl::box_dy(box());
        input()->resize(x + dx, y + dy, w - Fl::box_dw(box()) - arrow, h - Fl::box_dh(box()));
        menubutton()->resize(x + w - arrow - dx, y + dy, arrow, h - Fl::box_dh(box()));
    }
    int handle(int event) override {
        Fl_Menu_Button *button = menubutton();
        if (event != FL_PUSH || !Fl::event_inside(button) || button->menu() == nullptr ||
            button->menu()->text == nullptr)
            return Fl_Input_Choice::handle(event);
        const Fl_Menu_Item *chosen = button->menu()->pulldown(x(), y(), w(), h(), nullptr, button);
        if (chosen != nullptr)
            button->picked(chosen); // runs the entry's callback, as a choice in FLTK's own list
        return 1;
    }
};

} // namespace

TComboBox::TComboBox(TComponent *owner) : TControl(owner) {
    FChoice = NewWidget<TDropDown>(0, 0, 145, 21);
    FChoice->when(FL_WHEN_CHANGED);
    FChoice->callback([](Fl_Widget *, void *data) { static_cast<TComboBox *>(data)->UserEdited(); },
                      this);
    // Choosing the entry already shown is a choice too.
    FChoice->menubutton()->when(FL_WHEN_RELEASE_ALWAYS);
    SetWidget(FChoice);
    SetParentColor(false);
    SetColor(clWindow);
}

void TComboBox::TItems::Add(const std::string &item) {
    FCombo.FItems.push_back(item);
    // In menu labels '/' opens a submenu and '&', '_' and '\' have meanings too: escape them.
    std::string label;
    for (char c : item) {
        if (c == '/' || c == '\\' || c == '&' || c == '_')
            label += '\\';
        label += c;
    }
    FCombo.FChoice->menubutton()->add(
        label.c_str(), 0,
        [](Fl_Widget *menu, void *data) {
            static_cast<TComboBox *>(data)->UserChose(static_cast<Fl_Menu_Button *>(menu)->value());
        },
        &FCombo);
}

void TComboBox::SetItemIndex(int value) {
    if (value < 0 || value >= int(FItems.size())) {
        FItemIndex = -1;
        FChoice->input()->value("");
        return;
    }
    FItemIndex = value;
    FChoice->input()->value(FItems[value].c_str());
}

std::string TComboBox::Text() const { return FChoice->input()->value(); }

void TComboBox::SetText(const std::string &value) {
    FChoice->input()->value(value.c_str());
    FItemIndex = MatchingItem();
}

int TComboBox::MatchingItem() const {
    std::string text = Text();
    for (std::size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i] == text)
            return int(i);
    return -1;
}

void TComboBox::UserChose(int index) {
    if (index < 0 || index >= int(FItems.size()))
        return;
    FItemIndex = index;
    FChoice->input()->value(FItems[index].c_str());
    FChoice->menubutton()->clear_changed();
    if (OnChange)
        OnChange(this);
}

void TComboBox::UserEdited() {
    FItemIndex = MatchingItem();
    FChoice->clear_changed();
    if (OnChange)
        OnChange(this);
}

void TComboBox::ApplyLooks() {
    FChoice->input()->color(FlColor(Color()));
    FChoice->input()->textfont(FlFontFace(Font()));
    FChoice->input()->textsize(FlFontSize(Font()));
    FChoice->input()->textcolor(FlColor(Font().Color));
    FChoice->menubutton()->textfont(FlFontFace(Font()));
    FChoice->menubutton()->textsize(FlFontSize(Font()));
}
