// ombrel: the desktop window that decodes DTMF keys from a sound-card input.
// Start-up as the windows expect it: the title, the main window, the device
// window (hidden), then the message loop until the main window closes.
#include "app/Settings.h"
#include "app/StopSignals.h"
#include "app/TXMain.h"
#include "app/TranscriptLog.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>

#ifndef OMBREL_VERSION
#error "the build passes OMBREL_VERSION"
#endif

namespace {

const char Usage[] =
    "Usage: ombrel [--strict] [--log FILE]\n"
    "Opens the Ombrel window: it records the chosen sound-card input (device 0 at\n"
    "start; Settings picks another), shows the level on the meter and writes every\n"
    "DTMF key it hears into the transcript, closing each line with the date and\n"
    "time after a pause of about a second. Clear empties the transcript; AGC scales\n"
    "every block automatically. The window needs an X display.\n"
    "\n"
    "Options:\n"
    "  --strict    drop keys that sound together with a strong third component or\n"
    "              whose tones are off their key frequency (speech, music); the\n"
    "              caption then reads \"Ombrel Decoder (strict)\"\n"
    "  --log FILE  also append every line the transcript closes to FILE, written\n"
    "              through at once, and the open line when the window closes;\n"
    "              a FILE rotated away is created again\n"
    "  --help      show this text\n"
    "  --version   show the version\n"
    "Other arguments are ignored.\n";

} // namespace

int main(int argc, char **argv) {
    // Before any thread starts, so that the signals reach only the watcher.
    TStopSignals stopSignals;
    bool strict = false;
    const char *logPath = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(Usage, stdout);
            return 0;
        }
        if (arg == "--version") {
            std::printf("ombrel %s\n", OMBREL_VERSION);
            return 0;
        }
        if (arg == "--strict")
            strict = true;
        if (arg == "--log") {
            if (i + 1 == argc) {
                std::fputs("ombrel: --log needs a file name\n", stderr);
                return 2;
            }
            logPath = argv[++i];
        }
    }
    // Before any window: a log that cannot be written is a mistake to hear about at once.
    std::unique_ptr<TTranscriptLog> log;
    if (logPath != nullptr) {
        try {
            log = std::make_unique<TTranscriptLog>(logPath);
        } catch (const ELogError &e) {
            std::fprintf(stderr, "ombrel: %s\n", e.what());
            return 2;
        }
    }
    try {
        Application.Initialize();
        if (!Application.HasDisplay()) {
            const char *name = std::getenv("DISPLAY");
            std::fprintf(stderr, "ombrel: the window needs an X display, and %s\n",
                         name == nullptr || *name == '\0'
                             ? "DISPLAY is not set"
                             : ("none answers at DISPLAY=" + std::string(name)).c_str());
            return 1;
        }
        Application.SetTitle("Ombrel");
        Application.CreateForm(MainTaviForm);
        if (strict)
            MainTaviForm->SetStrict(true);
        MainTaviForm->SetTranscriptLog(log.get());
        Application.CreateForm(SettingsForm);
        stopSignals.Watch([] { MainTaviForm->Close(); });
        Application.Run();
        if (log != nullptr)
            log->Finish(std::chrono::seconds(2));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "ombrel: %s\n", e.what());
        return 1;
    }
    return 0;
}
