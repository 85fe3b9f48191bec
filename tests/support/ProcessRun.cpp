// fork and exec with files for the three standard streams: no pipe to keep
// drained, so a child that writes a lot never blocks.
#include "tests/support/ProcessRun.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

// Runs a child whose standard streams are files in a scratch folder, and reads the output files
// back once the child has ended. The folder belongs to the run, so it is removed when the result
// is returned or an exception leaves. A file that cannot be opened reads as empty text.
std::string ReadAll(const std::string &path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

} // namespace

TTempDir::TTempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "ombrel-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs a writable string, which then holds the real
    // path.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a temporary folder");
    }
    Path = pattern;
}

TTempDir::~TTempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(Path, ignored);
}

TProcessResult RunProcess(const std::vector<std::string> &argv, const std::string &input) {
    const TTempDir dir;
    const std::string in = dir.File("stdin");
    const std::string out = dir.File("stdout");
    const std::string err = dir.File("stderr");
    // The temporary stream closes at the end of this statement, so the input is written out before
    // the child opens it.
    std::ofstream(in, std::ios::binary) << input;

    std::vector<char *> args; // made before the fork: the child only opens, dups and execs
    for (const std::string &a : argv) {
        args.push_back(const_cast<char *>(a.c_str()));
    }
    args.push_back(nullptr);
    const pid_t child = fork();
    if (child < 0) {
        throw std::runtime_error("fork failed");
    }
    if (child == 0) {
        const int inFd = open(in.c_str(), O_RDONLY);
        const int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (inFd < 0 || outFd < 0 || errFd < 0 || dup2(inFd, 0) < 0 || dup2(outFd, 1) < 0 ||
            dup2(errFd, 2) < 0) {
            // _exit skips destructors, so the child does not delete the folder the parent still
            // needs; the caller sees ExitCode 127.
            _exit(127);
        }
        execv(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    // A signal can interrupt the wait, which is then repeated.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    TProcessResult result;
    result.Out = ReadAll(out);
    result.Err = ReadAll(err);
    if (WIFEXITED(status)) {
        result.ExitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.Signal = WTERMSIG(status);
    }
    return result;
}
