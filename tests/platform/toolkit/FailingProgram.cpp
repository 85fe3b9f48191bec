// A program on the test forms whose handler throws, run by the display test to see
// how the application ends: its first argument says where the exception comes from.
#include "TestForms.h"

#include <cstdio>
#include <stdexcept>
#include <string>

int main(int argc, char **argv) {
    std::string where = argc > 1 ? argv[1] : "";
    Application.Initialize();
    Application.SetTitle("Failing");
    TTestMainForm *main = nullptr;
    Application.CreateForm(main);
    TTestSettingsForm *settings = nullptr;
    Application.CreateForm(settings);
    main->OnDestroy = [where](TObject *) {
        std::puts("main destroyed");
        if (where == "destroy")
            throw std::runtime_error("could not close the device");
    };
    settings->OnDestroy = [](TObject *) { std::puts("settings destroyed"); };
    main->OnMessage = [where, main](TMessage &message) {
        if (where == "handler")
            throw std::runtime_error("bad block\n" + std::to_string(message.LParam));
        if (where == "unknown")
            throw 42;
        main->Close();
    };
    PostMessage(main->Handle(), 0x3C0, 0, 7);
    if (where == "norun")
        return 0;
    Application.Run();
    std::puts("run returned");
    return 0;
}
