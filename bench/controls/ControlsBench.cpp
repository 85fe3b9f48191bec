// Costs of the two writes that recording makes on a window on screen: a
// Position write on the level meter (47 times a second) and a key added to a
// memo that already holds a long transcript (an append against replacing it all).
#include "tests/platform/toolkit/TestForms.h"

#include <FL/Fl.H>
#include <FL/x.H>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

TTestMainForm *Form = nullptr;

void Settle() {
    for (int i = 0; i < 20; ++i) {
        Application.ProcessMessages();
        Fl::wait(0.01);
    }
}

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

// A transcript of about `length` characters: lines of keys with time stamps.
std::string Transcript(std::size_t length) {
    std::string text = ">";
    while (text.size() < length)
        text += "123456789 : 05.03.2024 09:07:02\n>";
    return text;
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
        std::fprintf(stderr, "ControlsBench needs a display: run it under run-with-xvfb.sh\n");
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
