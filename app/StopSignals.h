// SIGTERM, SIGINT and SIGHUP (kill, Ctrl+C, a closed terminal, a service
// stopped, a logout) as requests to close the main window, handled on the UI
// thread as a click on its close box is.
#pragma once

#include "platform/toolkit/Messages.h"

#include <functional>
#include <thread>

class TStopSignals final : TMessageTarget {
  public:
    // Blocks the three signals in this thread and in every thread started after it: create it
    // first thing in main. UI thread.
    TStopSignals();
    // Stops watching; the signals stay blocked.
    ~TStopSignals();
    TStopSignals(const TStopSignals &) = delete;
    TStopSignals &operator=(const TStopSignals &) = delete;

    // From now on, the first of the signals that comes (or came meanwhile) runs onStop from the
    // message loop; later ones do nothing more. Throws std::system_error when no signal can be
    // watched. UI thread, once.
    void Watch(std::function<void()> onStop);

  private:
    void Dispatch(TMessage &message) override;

    std::function<void()> OnStop; // what a signal asks for
    bool Stopping = false;        // OnStop has run
    HWND Handle = 0;              // where the watcher posts
    int Signals = -1;             // signalfd of the three
    int Quit = -1;                // eventfd that ends the watcher
    std::thread Watcher;          // waits for either and posts
};
