// The transcript log behind `ombrel --log FILE`: every line the window closes
// (keys, " : ", stamp) is appended to the file and synced to the disk by a
// writer thread of its own, so that a full disk, a slow one or a pipe nobody
// reads never holds the window up. A line is in the file whole or not at all.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

// The calls the log makes on its file, so that a test can watch them.
struct TLogCalls {
    ssize_t (*Write)(int fd, const void *data, size_t bytes); // write(2)
    int (*DataSync)(int fd);                                  // fdatasync(2)
};
extern const TLogCalls SystemLogCalls; // the system's own

class TTranscriptLog {
  public:
    // Opens path for appending, creating it, and starts the writer; throws ELogError when the
    // file cannot be opened or refuses a write (as /dev/full does).
    explicit TTranscriptLog(std::string path, const TLogCalls &calls = SystemLogCalls);
    // Finish with a short bound, if it has not run.
    ~TTranscriptLog();
    TTranscriptLog(const TTranscriptLog &) = delete;
    TTranscriptLog &operator=(const TTranscriptLog &) = delete;

    // Text the decoder appends to the open line. UI thread.
    void Append(std::string_view text);
    // The open line is closed: it goes to the writer, which writes it with the lines an earlier
    // failure held back. A failure says so once on standard error and keeps the lines for the
    // next line. Never waits. UI thread.
    void CloseLine();
    // At the window's close: a line still open with keys is closed with " : " and stamp.
    void CloseOpenLine(std::string_view stamp);
    // Waits at most bound until the writer has tried every line closed so far; true when all of
    // them are in the file.
    bool Written(std::chrono::milliseconds bound);
    // The last word: the lines still held are tried again for at most bound; each one that is
    // not written by then is reported lost on standard error, and nothing more is written.
    void Finish(std::chrono::milliseconds bound);

    struct TShared; // what the writer thread shares with the log

  private:
    std::string Open;                // the open line's text so far
    std::shared_ptr<TShared> Shared; // kept alive by a writer that outlives a finished log
    std::thread Writer;              // joined, or let go when it hangs in a write
};

// The log file cannot be opened for writing; what() is the one line for standard error.
class ELogError : public std::exception {
  public:
    explicit ELogError(std::string text) : Text(std::move(text)) {}
    const char *what() const noexcept override { return Text.c_str(); }

  private:
    std::string Text;
};
