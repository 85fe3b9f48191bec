// The transcript log. The UI thread only hands closed lines over; the writer
// thread appends each one in a single write and syncs it, takes back a line
// that went out only in part (or completes it in the same file before anything
// else), gives a file that does not end in a line break one before its first new
// line, and notices a rotation by comparing the file at the path with the one open.
#include "app/TranscriptLog.h"

#include "platform/text/QuotedName.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr auto RetryEvery = 50ms; // how often held lines are tried while the log finishes

// Never blocks: a FIFO without a reader fails at once, and one whose reader does not read
// refuses the write instead of holding the writer up.
int OpenForAppending(const std::string &path) {
    return open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
}

bool Regular(int fd, off_t *size = nullptr) {
    struct stat st = {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    if (size != nullptr)
        *size = st.st_size;
    return true;
}

// Whether the regular file open as fd holds text whose last byte is not a line break.
bool EndsInsideALine(int fd, const std::string &path) {
    off_t size = 0;
    if (!Regular(fd, &size) || size == 0)
        return false;
    // The descriptor only writes; the same file, opened again, is read.
    const int reader = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (reader < 0)
        return false;
    struct stat held = {}, read = {};
    char last = '\n';
    const bool same = fstat(fd, &held) == 0 && fstat(reader, &read) == 0 &&
                      held.st_ino == read.st_ino && held.st_dev == read.st_dev;
    const bool inside = same && pread(reader, &last, 1, size - 1) == 1 && last != '\n';
    close(reader);
    return inside;
}

ssize_t SystemWrite(int fd, const void *data, size_t bytes) { return ::write(fd, data, bytes); }
int SystemDataSync(int fd) { return ::fdatasync(fd); }

} // namespace

const TLogCalls SystemLogCalls{SystemWrite, SystemDataSync};

struct TTranscriptLog::TShared {
    TShared(std::string path, const TLogCalls &calls)
        : Path(std::move(path)), Shown(QuotedName(Path)), Calls(calls) {}
    ~TShared() {
        if (TornFd >= 0 && TornFd != Fd)
            close(TornFd);
        if (Fd >= 0)
            close(Fd);
    }

    // Opens the file at Path; false, with errno, when it cannot be opened.
    bool Reopen();
    // The file at Path is no longer the one open (or none is there).
    bool Rotated() const;
    // Writes lines, oldest first, each whole; returns how many are in the file (the first may be
    // the one torn before), and the reason for stopping short in err. Writer thread.
    std::size_t WriteLines(const std::vector<std::string> &lines, int &err);
    // Writes all of bytes to fd, retrying after signals; the bytes written.
    std::size_t WriteSome(int fd, const std::string &bytes);
    // The writer thread's loop, until Over.
    void Run();

    const std::string Path;  // as given on the command line
    const std::string Shown; // as messages show it
    const TLogCalls Calls;   // write and sync

    std::mutex Lock;                 // guards the fields up to the writer's own
    std::condition_variable Changed; // a line closed, an attempt ended, finishing
    std::deque<std::string> Lines;   // closed lines not yet in the file, oldest first
    std::uint64_t Closed = 0;        // lines handed over so far
    std::uint64_t Tried = 0;         // lines handed over as of the writer's last attempt
    bool Finishing = false;          // Finish runs: held lines are tried again and again
    bool Over = false;               // nothing more is written
    bool Ended = false;              // the writer thread has left its loop
    bool Failing = false;            // the last attempt failed and said so

    // The writer's own.
    int Fd = -1;             // the file open at Path
    bool NeedsBreak = false; // the file open does not end in a line break
    std::string Torn;        // the rest of a line written only in part and not taken back
    int TornFd = -1;         // the file that holds that line's beginning
};

bool TTranscriptLog::TShared::Reopen() {
    const int fd = OpenForAppending(Path);
    if (fd < 0)
        return false;
    if (Fd >= 0 && Fd != TornFd)
        close(Fd);
    Fd = fd;
    NeedsBreak = EndsInsideALine(Fd, Path);
    return true;
}

bool TTranscriptLog::TShared::Rotated() const {
    struct stat held = {};
    struct stat named = {};
    if (Fd < 0 || fstat(Fd, &held) != 0 || stat(Path.c_str(), &named) != 0)
        return true;
    return held.st_dev != named.st_dev || held.st_ino != named.st_ino;
}

std::size_t TTranscriptLog::TShared::WriteSome(int fd, const std::string &bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = Calls.Write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            errno = ENOSPC;
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

std::size_t TTranscriptLog::TShared::WriteLines(const std::vector<std::string> &lines, int &err) {
    std::size_t done = 0;
    if (!Torn.empty()) {
        const std::size_t n = WriteSome(TornFd, Torn);
        Torn.erase(0, n);
        if (!Torn.empty()) {
            err = errno;
            return 0;
        }
        Calls.DataSync(TornFd);
        if (TornFd != Fd)
            close(TornFd);
        TornFd = -1;
        done = 1;
    }
    if (done == lines.size())
        return done;
    if (Rotated() && !Reopen()) {
        err = errno;
        return done;
    }
    off_t start = 0;
    const bool regular = Regular(Fd, &start);
    std::size_t written = done;
    for (; written < lines.size(); ++written) {
        const std::string bytes = (NeedsBreak ? "\n" : "") + lines[written] + "\n";
        off_t before = 0;
        Regular(Fd, &before);
        const std::size_t n = WriteSome(Fd, bytes);
        if (n == bytes.size()) {
            NeedsBreak = false;
            continue;
        }
        err = errno;
        // Whole or not at all: a file takes the part back; anything else gets the rest first.
        if (n > 0 && !(regular && ftruncate(Fd, before) == 0)) {
            Torn = bytes.substr(n);
            TornFd = Fd;
        }
        break;
    }
    // Pipes and character devices cannot be synced (EINVAL); what they took is theirs. A file
    // whose lines did not reach the disk takes them back, to be written again.
    if (written > done && Calls.DataSync(Fd) != 0 && errno != EINVAL && regular) {
        err = errno;
        if (ftruncate(Fd, start) == 0) {
            NeedsBreak = false;
            return done;
        }
    }
    return written;
}

void TTranscriptLog::TShared::Run() {
    // A pipe whose reader has gone fails the write (EPIPE) instead of ending the process.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    std::unique_lock lock(Lock);
    for (;;) {
        Changed.wait(lock,
                     [this] { return Over || Closed != Tried || (Finishing && !Lines.empty()); });
        if (Over)
            break;
        const std::uint64_t closed = Closed;
        const std::vector<std::string> lines(Lines.begin(), Lines.end());
        lock.unlock();
        int err = 0;
        const std::size_t written = WriteLines(lines, err);
        lock.lock();
        for (std::size_t i = 0; i < written && !Lines.empty(); ++i)
            Lines.pop_front();
        Tried = closed;
        if (written < lines.size() && !Failing && !Over)
            std::fprintf(stderr,
                         "ombrel: cannot write the log %s: %s; held, tried again at the next "
                         "line\n",
                         Shown.c_str(), std::strerror(err));
        else if (written == lines.size() && Failing)
            std::fprintf(stderr, "ombrel: the log %s is written again\n", Shown.c_str());
        Failing = written < lines.size();
        Changed.notify_all();
        if (Finishing && !Lines.empty())
            Changed.wait_for(lock, RetryEvery, [this] { return Over; });
    }
    Ended = true;
    Changed.notify_all();
}

TTranscriptLog::TTranscriptLog(std::string path, const TLogCalls &calls)
    : Shared(std::make_shared<TShared>(std::move(path), calls)) {
    // A file that refuses even an empty write (a full device) refuses every line.
    if (!Shared->Reopen() || Shared->Calls.Write(Shared->Fd, "", 0) < 0)
        throw ELogError("cannot write the log " + Shared->Shown + ": " + std::strerror(errno));
    Writer = std::thread([shared = Shared] { shared->Run(); });
}

TTranscriptLog::~TTranscriptLog() { Finish(1s); }

void TTranscriptLog::Append(std::string_view text) { Open += text; }

void TTranscriptLog::CloseLine() {
    {
        std::lock_guard guard(Shared->Lock);
        if (Shared->Over)
            return;
        Shared->Lines.push_back(std::move(Open));
        ++Shared->Closed;
    }
    Open.clear();
    Shared->Changed.notify_all();
}

void TTranscriptLog::CloseOpenLine(std::string_view stamp) {
    if (Open.empty())
        return;
    Append(" : ");
    Append(stamp);
    CloseLine();
}

bool TTranscriptLog::Written(std::chrono::milliseconds bound) {
    std::unique_lock lock(Shared->Lock);
    Shared->Changed.wait_for(lock, bound, [this] { return Shared->Tried == Shared->Closed; });
    return Shared->Lines.empty();
}

void TTranscriptLog::Finish(std::chrono::milliseconds bound) {
    if (!Writer.joinable())
        return;
    std::unique_lock lock(Shared->Lock);
    Shared->Finishing = true;
    Shared->Changed.notify_all();
    Shared->Changed.wait_for(
        lock, bound, [this] { return Shared->Lines.empty() && Shared->Tried == Shared->Closed; });
    for (const std::string &line : Shared->Lines)
        std::fprintf(stderr, "ombrel: not written to the log %s, lost: %s\n", Shared->Shown.c_str(),
                     line.c_str());
    Shared->Lines.clear();
    Shared->Over = true;
    Shared->Changed.notify_all();
    // A writer that hangs in a write (storage that does not answer) is let go with what it
    // shares; the end of the process ends it.
    const bool ended = Shared->Changed.wait_for(lock, 100ms, [this] { return Shared->Ended; });
    lock.unlock();
    if (ended)
        Writer.join();
    else
        Writer.detach();
}
