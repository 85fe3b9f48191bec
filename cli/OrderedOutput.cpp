// The ordering of several inputs' output. Only the first input's first stream
// writes straight through; everything else is held in memory until it is
// first. Standard output is flushed before an error line goes to standard
// error, so that a terminal shows the two in order.
#include "cli/OrderedOutput.h"

#include <cstdio>

namespace {

void Put(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); }

} // namespace

std::size_t TOrderedOutput::Take() {
    std::unique_lock lock(Lock);
    Room.wait(lock, [&] { return Entries.size() < Ahead; });
    Entries.emplace_back();
    return First + Entries.size() - 1;
}

void TOrderedOutput::Write(std::size_t place, std::size_t stream, std::string_view text) {
    const std::lock_guard lock(Lock);
    if (place == First && stream == 0) {
        Put(text);
        return;
    }
    TEntry &entry = At(place);
    if (entry.Held.size() <= stream)
        entry.Held.resize(stream + 1);
    entry.Held[stream] += text;
}

void TOrderedOutput::Flush(std::size_t place, std::size_t stream) {
    const std::lock_guard lock(Lock);
    if (place == First && stream == 0)
        std::fflush(stdout);
}

void TOrderedOutput::Finish(std::size_t place, const std::string &error) {
    {
        const std::lock_guard lock(Lock);
        TEntry &entry = At(place);
        entry.Finished = true;
        entry.Error = error;
        Failed = Failed || !error.empty();
        WriteFinished();
    }
    Room.notify_all();
}

bool TOrderedOutput::AnyFailed() const {
    const std::lock_guard lock(Lock);
    return Failed;
}

void TOrderedOutput::WriteFinished() {
    bool wrote = false;
    while (!Entries.empty() && Entries.front().Finished) {
        const TEntry &entry = Entries.front();
        for (const std::string &held : entry.Held)
            Put(held);
        if (!entry.Error.empty()) {
            std::fflush(stdout);
            std::fprintf(stderr, "ombrel-decode: %s\n", entry.Error.c_str());
        }
        Entries.pop_front();
        ++First;
        wrote = true;
    }
    // The new first input writes through from now on; what it wrote before goes out first.
    if (wrote && !Entries.empty() && !Entries.front().Held.empty()) {
        Put(Entries.front().Held.front());
        Entries.front().Held.front().clear();
        Entries.front().Held.front().shrink_to_fit();
    }
    if (wrote)
        std::fflush(stdout);
}
