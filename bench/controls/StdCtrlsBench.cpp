// Cost of adding a key to a memo on screen that already holds a long transcript:
// an append at the end, against reading and replacing the whole text.
#include "platform/toolkit/Forms.h"
#include "platform/toolkit/StdCtrls.h"

#include <FL/Fl.H>
#include <FL/x.H>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

class TMemoForm : public TForm {
  public:
    TMemoForm()
        : TForm("TMemoForm", R"(object MemoForm: TMemoForm
  ClientWidth = 492
  ClientHeight = 352
  object Memo1: TMemo
    Align = alClient
    Color = clBlack
    Font.Color = clLime
    Font.Height = -13
    Font.Name = 'Courier New'
    ScrollBars = ssVertical
  end
end
)") {}
    TMemo *Memo1 = nullptr;

  protected:
    void DeclareMembers(TFormMembers &members) override { members.Component("Memo1", Memo1); }
};

TMemoForm *Form = nullptr;

// A transcript of about `length` characters: lines of keys with time stamps.
std::string Transcript(std::size_t length) {
    std::string text = ">";
    while (text.size() < length)
        text += "123456789 : 05.03.2024 09:07:02\n>";
    return text;
}

void Settle() {
    for (int i = 0; i < 5; ++i) {
        Application.ProcessMessages();
        Fl::wait(0.01);
    }
}

void Append(benchmark::State &state) {
    Form->Memo1->SetText(Transcript(std::size_t(state.range(0))));
    Settle();
    for (auto _ : state)
        Form->Memo1->Append("5");
    Fl::flush(); // the redraw that FLTK deferred
}
BENCHMARK(Append)->Arg(1000)->Arg(100000)->Arg(1000000);

void ReplaceWholeText(benchmark::State &state) {
    Form->Memo1->SetText(Transcript(std::size_t(state.range(0))));
    Settle();
    for (auto _ : state)
        Form->Memo1->SetText(Form->Memo1->Text() + "5");
    Fl::flush();
}
BENCHMARK(ReplaceWholeText)->Arg(1000)->Arg(100000);

} // namespace

int main(int argc, char **argv) {
    Application.Initialize();
    if (!Application.HasDisplay()) {
        std::fprintf(stderr, "StdCtrlsBench needs a display: run it under run-with-xvfb.sh\n");
        return 1;
    }
    Application.CreateForm(Form);
    Form->Show();
    Settle();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    Application.DestroyForms();
    return 0;
}
