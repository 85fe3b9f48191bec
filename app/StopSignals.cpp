// The three signals are blocked everywhere and read from a signalfd by a thread
// of their own, which posts a message to the UI thread: nothing runs inside a
// signal handler, and the close runs where every close runs.
#include "app/StopSignals.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>

namespace {

constexpr UINT StopMessage = 1; // the one message the watcher posts

sigset_t StopSet() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    return set;
}

} // namespace

TStopSignals::TStopSignals() {
    const sigset_t set = StopSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

TStopSignals::~TStopSignals() {
    if (Watcher.joinable()) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = write(Quit, &one, sizeof one);
        Watcher.join();
    }
    if (Handle != 0)
        ReleaseWindowHandle(Handle);
    if (Signals >= 0)
        close(Signals);
    if (Quit >= 0)
        close(Quit);
}

void TStopSignals::Watch(std::function<void()> onStop) {
    OnStop = std::move(onStop);
    const sigset_t set = StopSet();
    Signals = signalfd(-1, &set, SFD_CLOEXEC);
    Quit = eventfd(0, EFD_CLOEXEC);
    if (Signals < 0 || Quit < 0)
        throw std::system_error(errno, std::generic_category(), "cannot watch for signals");
    Handle = AllocateWindowHandle(*this);
    Watcher = std::thread([this] {
        for (;;) {
            pollfd watched[2] = {{Signals, POLLIN, 0}, {Quit, POLLIN, 0}};
            if (poll(watched, 2, -1) < 0 && errno != EINTR)
                return;
            if ((watched[1].revents & POLLIN) != 0)
                return;
            signalfd_siginfo info{};
            if ((watched[0].revents & POLLIN) != 0 &&
                read(Signals, &info, sizeof info) == static_cast<ssize_t>(sizeof info))
                PostMessage(Handle, StopMessage, info.ssi_signo, 0);
        }
    });
}

void TStopSignals::Dispatch(TMessage &message) {
    if (message.Msg != StopMessage || Stopping)
        return;
    Stopping = true;
    OnStop();
}
