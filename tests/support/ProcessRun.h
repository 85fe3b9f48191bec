// Runs a program as a child process with given standard input and collects its
// standard output, standard error and exit status; and a scratch folder.
#pragma once

#include <string>
#include <vector>

struct TProcessResult {
    std::string Out;   // everything written to standard output
    std::string Err;   // everything written to standard error
    int ExitCode = -1; // the exit status, or -1 when a signal ended it
    int Signal = 0;    // the signal that ended it, or 0
};

// Runs argv[0] (a path) with the arguments, stdin fed from input; waits for it to end.
TProcessResult RunProcess(const std::vector<std::string> &argv, const std::string &input = "");

// A fresh folder under the system's temporary folder, removed with everything in it.
class TTempDir {
  public:
    TTempDir();
    ~TTempDir();
    TTempDir(const TTempDir &) = delete;
    TTempDir &operator=(const TTempDir &) = delete;
    // The path of a file named name inside the folder.
    std::string File(const std::string &name) const { return Path + "/" + name; }

    std::string Path; // the folder
};
