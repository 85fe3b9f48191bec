// The warning box: a modal FLTK window with a warning sign, the text and a plain OK
// button, as desktop warning boxes look; posted messages go on being dispatched.
#include "platform/toolkit/Dialogs.h"

#include "platform/toolkit/FltkSupport.h"
#include "platform/toolkit/Forms.h"
#include "platform/toolkit/Scaling.h"
#include "platform/toolkit/StdCtrls.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <memory>

namespace {

// The desktop's warning sign: a yellow triangle with a black edge and a black "!".
class TWarningSign : public Fl_Widget {
  public:
    TWarningSign(int x, int y, int size) : Fl_Widget(x, y, size, size) {}
    void draw() override {
        int left = x(), top = y() + 2, right = x() + w() - 1, bottom = y() + h() - 2;
        int middle = (left + right) / 2;
        fl_color(fl_rgb_color(255, 204, 0));
        fl_polygon(middle, top, right, bottom, left, bottom);
        fl_color(FL_BLACK);
        fl_loop(middle, top, right, bottom, left, bottom);
        fl_font(FL_HELVETICA_BOLD, h() / 2);
        fl_draw("!", left, top + h() / 4, w(), h() - h() / 4 - 2, FL_ALIGN_CENTER);
    }
};

TMessageDlgScript &Script() {
    static TMessageDlgScript script;
    return script;
}

} // namespace

void SetMessageDlgScript(TMessageDlgScript script) { Script() = std::move(script); }

int MessageDlg(const std::string &text, TMsgDlgType, std::initializer_list<TMsgDlgBtn>, int) {
    if (Script()) {
        TMessageDlgScript script = Script(); // the script may replace itself
        script(text);
        return mrOk;
    }
    if (!Application.HasDisplay())
        throw EToolkitError("no display to show the warning \"" + text + "\"");
    std::string label = FlLabel(text);
    const auto px = ScalePixels; // the box is laid out in design pixels too
    fl_font(FL_HELVETICA, px(12));
    int textWidth = 0, textHeight = 0;
    fl_measure(label.c_str(), textWidth, textHeight, 0);
    const int sign = px(32);
    int width = std::max(textWidth + px(90), px(200)), height = std::max(textHeight, sign) + px(70);
    auto window = std::unique_ptr<Fl_Window>(NewWidget<Fl_Window>(width, height, "Warning"));
    window->begin();
    new TWarningSign(px(15), px(20), sign);
    auto *message = new Fl_Box(px(60), px(20), width - px(75), std::max(textHeight, sign));
    message->copy_label(label.c_str());
    message->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_WRAP);
    message->labelsize(px(12));
    auto *ok = new Fl_Button((width - px(80)) / 2, height - px(38), px(80), px(25), "OK");
    ok->labelsize(px(FL_NORMAL_SIZE));
    ok->shortcut(FL_Enter); // the default button, without FLTK's return-arrow mark
    ok->callback([](Fl_Widget *button, void *) { button->window()->hide(); });
    window->end();
    window->callback([](Fl_Widget *box, void *) { box->hide(); }); // close box and Escape: OK
    window->set_modal();
    window->position((Fl::w() - width) / 2, (Fl::h() - height) / 2);
    window->show();
    while (window->shown())
        Application.HandleMessage();
    return mrOk;
}
