// The transcript log behind `ombrel --log FILE`: every line the window closes
// (keys, " : ", stamp) is appended to the file as it closes and written through
// to the disk at once. The file is never truncated; one renamed or deleted
// (rotated away) is created again at the next line.
#pragma once

#include <exception>
#include <string>
#include <string_view>
#include <utility>

class TTranscriptLog {
  public:
    // Opens path for appending, creating it; throws ELogError when it cannot be written.
    explicit TTranscriptLog(std::string path);
    ~TTranscriptLog();
    TTranscriptLog(const TTranscriptLog &) = delete;
    TTranscriptLog &operator=(const TTranscriptLog &) = delete;

    // Text the decoder appends to the open line.
    void Append(std::string_view text);
    // The open line is closed: it goes to the file with a line break, together with any line
    // an earlier failure held back. A failure says so once on standard error and keeps the
    // lines for the next attempt.
    void CloseLine();

  private:
    bool Reopen();      // opens the file as it is now at Path; false, with errno, on failure
    bool Rotated();     // the file at Path is no longer the one open (or none is there)
    bool WriteAll();    // writes Unwritten in one piece and syncs it; false, with errno, on failure
    void Warn(int err); // one line on standard error, only for the first of a run of failures

    std::string Path;      // as given on the command line
    int Fd = -1;           // the open file, or -1
    std::string Open;      // the open line's text so far
    std::string Unwritten; // closed lines not yet in the file, each with its line break
    bool Failing = false;  // the last attempt failed and said so
};

// The log file cannot be opened for writing; what() is the one line for standard error.
class ELogError : public std::exception {
  public:
    explicit ELogError(std::string text) : Text(std::move(text)) {}
    const char *what() const noexcept override { return Text.c_str(); }

  private:
    std::string Text;
};
