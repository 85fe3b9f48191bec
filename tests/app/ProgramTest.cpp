// ombrel's command line: what it answers without opening a window, and the one
// clear line it gives where no display can show the window.
#include <gtest/gtest.h>

#include "tests/support/ProcessRun.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#ifndef OMBREL_PROGRAM
#error "the build passes OMBREL_PROGRAM, the path of ombrel"
#endif

namespace {

// Each test sets or clears DISPLAY in its own process before it runs ombrel, because nothing here
// restores the variable and an earlier test or loop pass may have changed it.
TEST(Program, VersionAndHelpAnswerWithoutADisplay) {
    unsetenv("DISPLAY");
    TProcessResult version = RunProcess({OMBREL_PROGRAM, "--version"});
    EXPECT_EQ(version.ExitCode, 0);
    // Searching backwards from position 0 can match only at index 0, so this checks a prefix:
    // "ombrel 1" would give 0, "x ombrel 1" npos.
    EXPECT_EQ(version.Out.rfind("ombrel ", 0), 0u) << version.Out;
    EXPECT_EQ(std::count(version.Out.begin(), version.Out.end(), '\n'), 1);

    // The unknown argument comes first, so help must still be found behind it.
    TProcessResult help = RunProcess({OMBREL_PROGRAM, "--ignored", "--help"});
    EXPECT_EQ(help.ExitCode, 0);
    EXPECT_EQ(help.Out.rfind("Usage: ombrel", 0), 0u) << help.Out;
    EXPECT_NE(help.Out.find("--strict"), std::string::npos);
    EXPECT_NE(help.Out.find("Ombrel Decoder (strict)"), std::string::npos);
    EXPECT_TRUE(help.Err.empty()) << help.Err;
}

TEST(Program, WithoutADisplayOneLineAndAFailingExit) {
    struct TCase {
        const char *Display; // nullptr: not set
        const char *Says;
    };
    // Unset and empty must give the same message; a display that is set but silent must be named
    // in it.
    for (const TCase &c : {TCase{nullptr, "DISPLAY is not set"}, TCase{"", "DISPLAY is not set"},
                           TCase{":4711", "none answers at DISPLAY=:4711"}}) {
        // A null pointer cannot be passed to setenv, so it stands for removing the variable, which
        // differs from setting it to "".
        if (c.Display == nullptr)
            unsetenv("DISPLAY");
        else
            setenv("DISPLAY", c.Display, 1);
        TProcessResult run = RunProcess({OMBREL_PROGRAM, "--strict", "extra"});
        EXPECT_EQ(run.ExitCode, 1) << c.Says;
        // Exactly one newline, so any further line on standard error fails the test.
        EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << run.Err;
        EXPECT_NE(run.Err.find("needs an X display"), std::string::npos) << run.Err;
        EXPECT_NE(run.Err.find(c.Says), std::string::npos) << run.Err;
        EXPECT_TRUE(run.Out.empty()) << run.Out;
    }
}

TEST(Program, ALogThatCannotBeWrittenEndsWithStatusTwoBeforeAnyWindow) {
    TTempDir dir;
    struct TCase {
        std::vector<std::string> Args;
        const char *Says;
    };
    // Without a display: the log is refused first, with its own status.
    unsetenv("DISPLAY");
    for (const TCase &c :
         {TCase{{"--log", dir.Path}, "Is a directory"},
          TCase{{"--strict", "--log", dir.File("none/keys.log")}, "No such file or directory"},
          TCase{{"--log", "/dev/full"}, "No space left on device"},
          TCase{{"--log"}, "--log needs a file name"}}) {
        std::vector<std::string> argv = {OMBREL_PROGRAM};
        argv.insert(argv.end(), c.Args.begin(), c.Args.end());
        TProcessResult run = RunProcess(argv);
        EXPECT_EQ(run.ExitCode, 2) << c.Says;
        EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << run.Err;
        EXPECT_EQ(run.Err.rfind("ombrel: ", 0), 0u) << run.Err;
        EXPECT_NE(run.Err.find(c.Says), std::string::npos) << run.Err;
        EXPECT_TRUE(run.Out.empty()) << run.Out;
    }
}

} // namespace
