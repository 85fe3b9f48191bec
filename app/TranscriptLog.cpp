// The transcript log. A line is written (in one write call, as a rule) and synced
// before the next block is handled, so a crash or a power cut loses at most the open
// line. Before each line the file at the path is compared with the one open
// (device and inode), which is how a rotation is seen without watching the folder.
#include "app/TranscriptLog.h"

#include "platform/text/QuotedName.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// A FIFO without a reader would block the open: it fails instead, and writes block again.
int OpenForAppending(const std::string &path) {
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd >= 0)
        fcntl(fd, F_SETFL, O_APPEND);
    return fd;
}

} // namespace

TTranscriptLog::TTranscriptLog(std::string path) : Path(std::move(path)) {
    if (!Reopen())
        throw ELogError("cannot write the log " + QuotedName(Path) + ": " + std::strerror(errno));
}

TTranscriptLog::~TTranscriptLog() {
    if (Fd >= 0)
        close(Fd);
}

void TTranscriptLog::Append(std::string_view text) { Open += text; }

void TTranscriptLog::CloseLine() {
    Unwritten += Open;
    Unwritten += '\n';
    Open.clear();
    if ((Rotated() && !Reopen()) || !WriteAll()) {
        Warn(errno);
        return;
    }
    if (Failing)
        std::fprintf(stderr, "ombrel: the log %s is written again\n", QuotedName(Path).c_str());
    Failing = false;
}

bool TTranscriptLog::Reopen() {
    const int fd = OpenForAppending(Path);
    if (fd < 0)
        return false;
    if (Fd >= 0)
        close(Fd);
    Fd = fd;
    return true;
}

bool TTranscriptLog::Rotated() {
    struct stat held = {};
    struct stat named = {};
    if (Fd < 0 || fstat(Fd, &held) != 0 || stat(Path.c_str(), &named) != 0)
        return true;
    return held.st_dev != named.st_dev || held.st_ino != named.st_ino;
}

bool TTranscriptLog::WriteAll() {
    while (!Unwritten.empty()) {
        const ssize_t written = write(Fd, Unwritten.data(), Unwritten.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written == 0)
            errno = EIO;
        if (written <= 0)
            return false;
        Unwritten.erase(0, static_cast<std::size_t>(written));
    }
    // Pipes and character devices cannot be synced (EINVAL); what they took is theirs.
    if (fdatasync(Fd) != 0 && errno != EINVAL)
        return false;
    return true;
}

void TTranscriptLog::Warn(int err) {
    if (Failing)
        return;
    Failing = true;
    std::fprintf(stderr,
                 "ombrel: cannot write the log %s: %s; held, tried again at the next line\n",
                 QuotedName(Path).c_str(), std::strerror(err));
}
