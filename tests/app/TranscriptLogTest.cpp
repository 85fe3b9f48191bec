// The transcript log under faults: a full disk (a real tmpfs of two pages, as
// root), a FIFO whose reader sleeps or goes, a file that ends inside a line, a
// rotation that leaves a new file at the path, and the sync of every line.
#include "app/TranscriptLog.h"
#include "tests/app/LogFile.h"
#include "tests/support/ProcessRun.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

void Write(const std::string &path, const std::string &text) {
    std::ofstream(path, std::ios::binary) << text;
}

// What standard error says when a line cannot be written for the given reason, and when the log
// is written again.
std::string Held(const std::string &path, const std::string &reason) {
    return "ombrel: cannot write the log " + path + ": " + reason +
           "; held, tried again at the next line\n";
}

std::string WrittenAgain(const std::string &path) {
    return "ombrel: the log " + path + " is written again\n";
}

// Closes one line of the given text.
void Line(TTranscriptLog &log, const std::string &text) {
    log.Append(text);
    log.CloseLine();
}

// A tmpfs of two pages: the log's page with Room bytes left in it, and a filler page, so the
// next line goes out only in part (Room of its bytes) before the disk is full.
class FullDisk : public ::testing::Test {
  protected:
    static constexpr std::size_t Page = 4096;
    static constexpr std::size_t Room = 10;

    void SetUp() override {
        Mount = Dir.File("fs");
        mkdir(Mount.c_str(), 0700);
        if (geteuid() != 0 || mount("tmpfs", Mount.c_str(), "tmpfs", 0, "size=8k") != 0)
            GTEST_SKIP() << "mounting a tmpfs needs root";
        Mounted = true;
        Path = Mount + "/keys.log";
        Kept = std::string(Page - Room - 1, 'k') + "\n";
        Write(Path, Kept);
        Fill();
    }
    void TearDown() override {
        if (Mounted)
            umount2(Mount.c_str(), MNT_DETACH);
    }
    // Fills what is left of the disk but the log's own page.
    void Fill() {
        std::ofstream filler(Mount + "/filler", std::ios::binary);
        filler << std::string(Page, 'f');
    }
    void Free() { std::remove((Mount + "/filler").c_str()); }

    TTempDir Dir;
    std::string Mount, Path, Kept;
    bool Mounted = false;
};

TEST_F(FullDisk, HoldsOnlyWholeLinesThroughAFailureARotationAndTheNextRun) {
    ::testing::internal::CaptureStderr();
    {
        TTranscriptLog log(Path);
        Line(log, "*0002# : 02.01.2027 20:22:31");
        EXPECT_FALSE(log.Written(5s));
        EXPECT_EQ(LogText(Path), Kept) << "a line that did not fit is taken back";
        Line(log, "*0003# : 02.01.2027 20:22:38");
        EXPECT_FALSE(log.Written(5s));
        // Rotated away while full; once there is room, both held lines go to the new file whole.
        std::rename(Path.c_str(), (Path + ".1").c_str());
        Free();
        Line(log, "4 : 02.01.2027 20:22:45");
        EXPECT_TRUE(log.Written(5s));
        log.Finish(1s);
    }
    EXPECT_EQ(LogText(Path + ".1"), Kept);
    EXPECT_EQ(LogText(Path), "*0002# : 02.01.2027 20:22:31\n*0003# : 02.01.2027 20:22:38\n"
                             "4 : 02.01.2027 20:22:45\n");
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, Held(Path, "No space left on device") + WrittenAgain(Path));
}

TEST_F(FullDisk, HeldLinesAreWrittenWhenTheLogFinishesOrReportedLost) {
    ::testing::internal::CaptureStderr();
    {
        TTranscriptLog log(Path);
        Line(log, "12 : 02.01.2027 20:22:31");
        EXPECT_FALSE(log.Written(5s));
        Free(); // room again, but no next line comes before the window closes
        log.Finish(2s);
    }
    EXPECT_EQ(LogText(Path), Kept + "12 : 02.01.2027 20:22:31\n");
    Write(Path, Kept);
    Fill();
    {
        TTranscriptLog log(Path);
        Line(log, "34 : 02.01.2027 20:23:00");
        log.Finish(300ms);
    }
    EXPECT_EQ(LogText(Path), Kept);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("ombrel: not written to the log " + Path +
                       ", lost: 34 : 02.01.2027 "
                       "20:23:00\n"),
              std::string::npos)
        << err;
}

TEST(TranscriptLog, AFileEndingInsideALineGetsALineBreakBeforeTheFirstNewLine) {
    TTempDir dir;
    const std::string path = dir.File("keys.log");
    Write(path, "1 : 02.01.2027 20:22:00\n*0002# : 0"); // what a crash in a write leaves
    {
        TTranscriptLog log(path);
        Line(log, "*0003# : 02.01.2027 20:22:31");
    }
    EXPECT_EQ(LogText(path), "1 : 02.01.2027 20:22:00\n*0002# : 0\n*0003# : 02.01.2027 20:22:31\n");
}

TEST(TranscriptLog, ARotationThatLeavesANewFileAtThePathIsSeenByItsInode) {
    TTempDir dir;
    const std::string path = dir.File("keys.log");
    TTranscriptLog log(path);
    Line(log, "1 : stamp");
    ASSERT_TRUE(log.Written(5s));
    // As logrotate's "create" does: renamed on the same disk, a new empty file in its place.
    std::rename(path.c_str(), (path + ".1").c_str());
    Write(path, "");
    Line(log, "2 : stamp");
    ASSERT_TRUE(log.Written(5s));
    EXPECT_EQ(LogText(path + ".1"), "1 : stamp\n");
    EXPECT_EQ(LogText(path), "2 : stamp\n");
}

// The size of each file at each sync, as the log's calls saw them.
std::vector<off_t> SizesAtSync;
int RecordingDataSync(int fd) {
    struct stat st = {};
    fstat(fd, &st);
    SizesAtSync.push_back(st.st_size);
    return fdatasync(fd);
}

TEST(TranscriptLog, EveryLineIsSyncedToTheDiskAsItIsWritten) {
    TTempDir dir;
    const std::string path = dir.File("keys.log");
    SizesAtSync.clear();
    TTranscriptLog log(path, {SystemLogCalls.Write, RecordingDataSync});
    Line(log, "1 : stamp");
    ASSERT_TRUE(log.Written(5s));
    Line(log, "23 : stamp");
    ASSERT_TRUE(log.Written(5s));
    EXPECT_EQ(SizesAtSync, (std::vector<off_t>{10, 21}));
}

TEST(TranscriptLog, ADeviceThatRefusesEveryWriteIsRefusedAtOnce) {
    try {
        TTranscriptLog log("/dev/full");
        ADD_FAILURE() << "taken";
    } catch (const ELogError &e) {
        EXPECT_STREQ(e.what(), "cannot write the log /dev/full: No space left on device");
    }
}

// A FIFO with a reader the test holds and a buffer of one page, already full.
class FullFifo : public ::testing::Test {
  protected:
    void SetUp() override {
        Path = Dir.File("keys.fifo");
        ASSERT_EQ(mkfifo(Path.c_str(), 0600), 0);
        Reader = open(Path.c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(Reader, 0);
        fcntl(Reader, F_SETPIPE_SZ, 4096);
        const int filler = open(Path.c_str(), O_WRONLY | O_NONBLOCK);
        const std::string page(4096, 'f');
        while (write(filler, page.data(), page.size()) > 0) {
        }
        close(filler);
    }
    void TearDown() override {
        if (Reader >= 0)
            close(Reader);
    }
    // Everything the pipe holds now.
    std::string Drain() {
        std::string got;
        char buffer[4096];
        for (ssize_t n; (n = read(Reader, buffer, sizeof buffer)) > 0;)
            got.append(buffer, static_cast<std::size_t>(n));
        return got;
    }

    TTempDir Dir;
    std::string Path;
    int Reader = -1;
};

TEST_F(FullFifo, AReaderThatSleepsHoldsTheLinesAndNeverTheWindow) {
    ::testing::internal::CaptureStderr();
    TTranscriptLog log(Path);
    // The reader wakes after two seconds; until then a write that waited would hold the caller.
    std::thread reader([this] {
        std::this_thread::sleep_for(2s);
        Drain();
    });
    const auto start = TClock::now();
    Line(log, "1 : stamp");
    const double seconds = std::chrono::duration<double>(TClock::now() - start).count();
    EXPECT_FALSE(log.Written(5s));
    reader.join();
    Line(log, "2 : stamp");
    EXPECT_TRUE(log.Written(5s));
    EXPECT_LT(seconds, 0.5);
    EXPECT_EQ(Drain(), "1 : stamp\n2 : stamp\n");
    log.Finish(1s);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, Held(Path, "Resource temporarily unavailable") + WrittenAgain(Path));
}

TEST_F(FullFifo, AReaderThatHasGoneFailsTheLineWithoutEndingTheProcess) {
    ::testing::internal::CaptureStderr();
    TTranscriptLog log(Path);
    close(Reader);
    Reader = -1;
    Line(log, "1 : stamp");
    EXPECT_FALSE(log.Written(5s));
    log.Finish(200ms);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, Held(Path, "Broken pipe") + "ombrel: not written to the log " + Path +
                       ", lost: 1 : stamp\n");
}

} // namespace
