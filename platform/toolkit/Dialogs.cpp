// The warning box: a modal FLTK window with a sign, the text and an OK button,
// run by the application's own loop so posted messages keep being dispatched.
#include "platform/toolkit/Dialogs.h"

#include "platform/toolkit/FltkSupport.h"
#include "platform/toolkit/Forms.h"
#include "platform/toolkit/StdCtrls.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Return_Button.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <memory>

namespace {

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
    fl_font(FL_HELVETICA, 12);
    int textWidth = 0, textHeight = 0;
    fl_measure(label.c_str(), textWidth, textHeight, 0);
    int width = std::max(textWidth + 90, 200), height = std::max(textHeight, 32) + 70;
    auto window = std::unique_ptr<Fl_Window>(NewWidget<Fl_Window>(width, height, "Warning"));
    window->begin();
    auto *sign = new Fl_Box(15, 20, 32, 32, "!");
    sign->box(FL_OVAL_BOX);
    sign->color(FL_YELLOW);
    sign->labelfont(FL_HELVETICA_BOLD);
    sign->labelsize(20);
    auto *message = new Fl_Box(60, 20, width - 75, std::max(textHeight, 32));
    message->copy_label(label.c_str());
    message->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_WRAP);
    message->labelsize(12);
    auto *ok = new Fl_Return_Button((width - 80) / 2, height - 38, 80, 25, "OK");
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
