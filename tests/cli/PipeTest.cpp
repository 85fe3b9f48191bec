// ombrel-decode in the middle of a pipe: a line reaches the reader as soon as
// it is made, while the input is still open, for every output a program reads.
#include "tests/support/DtmfSynth.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

// Raw 16-bit little-endian samples of the signal.
std::string RawBytes(const TSignal &signal) {
    std::string bytes;
    for (std::int16_t sample : ToPcm(signal)) {
        bytes += static_cast<char>(sample & 0xFF);
        bytes += static_cast<char>((sample >> 8) & 0xFF);
    }
    return bytes;
}

TEST(Pipe, EachLineReachesTheReaderWhileTheInputIsStillOpen) {
    const struct {
        const char *Option;
        const char *Line; // what the key's line holds
    } cases[] = {{"--json", "\"key\":\"5\""}, {"--measure", "\n5\t"}};
    TSignal sound = Key('5', 0.1);
    Append(sound, Pause(1.0)); // the key's tones end and are measured long before it is over
    const std::string input = RawBytes(sound);
    for (const auto &c : cases) {
        int in[2], out[2];
        ASSERT_EQ(pipe(in), 0);
        ASSERT_EQ(pipe(out), 0);
        const pid_t child = fork();
        if (child == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            close(in[1]);
            close(out[0]);
            execl(OMBREL_DECODE, OMBREL_DECODE, c.Option, "-", static_cast<char *>(nullptr));
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        ASSERT_EQ(write(in[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
        // The input stays open: only a flushed line can arrive.
        std::string got;
        const auto until = TClock::now() + 10s;
        while (got.find(c.Line) == std::string::npos && TClock::now() < until) {
            pollfd ready{out[0], POLLIN, 0};
            if (poll(&ready, 1, 100) > 0) {
                char buffer[4096];
                const ssize_t n = read(out[0], buffer, sizeof buffer);
                if (n <= 0)
                    break;
                got.append(buffer, static_cast<std::size_t>(n));
            }
        }
        EXPECT_NE(got.find(c.Line), std::string::npos) << c.Option << ": " << got;
        close(in[1]);
        close(out[0]);
        kill(child, SIGTERM);
        waitpid(child, nullptr, 0);
    }
}

} // namespace
