// Cost of a Position write on a level meter that is on screen: the write draws the
// 50 LEDs straight onto the window, and happens 47 times a second while recording.
#include "controls/Cmp_LedDisplay.h"
#include "platform/toolkit/Forms.h"

#include <FL/Fl.H>
#include <FL/x.H>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

class TMeterForm : public TForm {
  public:
    TMeterForm()
        : TForm("TMeterForm", R"(object MeterForm: TMeterForm
  ClientWidth = 200
  ClientHeight = 40
  Color = clBlack
  object LedDisplay: TLedDisplay
    Left = 19
    Top = 11
    Width = 150
    Height = 8
    Orientation = loHorizontal
    Ctl3D = False
    Spacing = 0
    Max = 32767
    BlockACount = 35
    BlockBCount = 9
    BlockCCount = 6
    DeadColor1 = clBtnShadow
    DeadColor2 = clBtnShadow
    DeadColor3 = clBtnShadow
  end
end
)") {}
    TLedDisplay *LedDisplay = nullptr;

  protected:
    void DeclareMembers(TFormMembers &members) override {
        members.Component("LedDisplay", LedDisplay);
    }
};

TMeterForm *Form = nullptr;

// Alternates between two levels, so every write changes the LEDs.
void PositionWrite(benchmark::State &state) {
    int i = 0;
    for (auto _ : state)
        Form->LedDisplay->SetPosition((++i & 1) ? 16384 : 29000);
    XSync(fl_display, False); // the X server has drawn it all before the next run
}
BENCHMARK(PositionWrite);

void UnchangedPositionWrite(benchmark::State &state) {
    for (auto _ : state)
        Form->LedDisplay->SetPosition(16384);
}
BENCHMARK(UnchangedPositionWrite);

} // namespace

int main(int argc, char **argv) {
    Application.Initialize();
    if (!Application.HasDisplay()) {
        std::fprintf(stderr, "LedDisplayBench needs a display: run it under run-with-xvfb.sh\n");
        return 1;
    }
    TLedDisplay::Register();
    Application.CreateForm(Form);
    Form->Show();
    for (int i = 0; i < 20; ++i) {
        Application.ProcessMessages();
        Fl::wait(0.02);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    Application.DestroyForms();
    return 0;
}
