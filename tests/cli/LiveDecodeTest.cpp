// ombrel-decode --device end to end beside the private sound server: keys
// played with paplay come out, a signal closes the open line, the device list
// names the server's sources, JSON lines carry the keys, a closed standard
// output ends it quietly, and it keeps listening when the server restarts.
#include "tests/support/DtmfSynth.h"
#include "tests/support/ProcessRun.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <thread>

namespace {

using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

const std::string Decoder = OMBREL_DECODE;

std::string ReadFile(const std::string &path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Runs a shell command; its standard output.
std::string Shell(const std::string &command) { return RunProcess({"/bin/sh", "-c", command}).Out; }

// Polls until done() or the bound has passed; done()'s last answer.
bool Within(std::chrono::milliseconds bound, const std::function<bool()> &done) {
    const auto until = TClock::now() + bound;
    while (!done() && TClock::now() < until)
        std::this_thread::sleep_for(50ms);
    return done();
}

// Plays keys (0.1 s each, 0.1 s apart) into a sink and returns once they have been played.
void Play(const std::string &keys, const std::string &sink = "dtmf") {
    TTempDir dir;
    const std::string file = dir.File("keys.wav");
    TSignal sound = KeySequence(keys, 0.1, 0.1);
    Append(sound, Pause(0.2));
    WriteWav(file, ToPcm(sound), 48000);
    Shell("paplay --latency-msec=250 -d " + sink + " " + file);
}

// ombrel-decode running in the background, its standard output and error in files, or its
// standard output into a pipe whose reading end the test holds.
class TDecoder {
  public:
    explicit TDecoder(const std::vector<std::string> &args, bool outputToPipe = false) {
        std::vector<std::string> argv = {Decoder};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char *> cargs;
        for (std::string &a : argv)
            cargs.push_back(a.data());
        cargs.push_back(nullptr);
        int pipeEnds[2] = {-1, -1};
        if (outputToPipe && pipe(pipeEnds) != 0)
            throw std::runtime_error("pipe failed");
        const std::string out = Dir.File("out"), err = Dir.File("err");
        Child = fork();
        if (Child == 0) {
            const int outFd =
                outputToPipe ? pipeEnds[1] : open(out.c_str(), O_WRONLY | O_CREAT, 0600);
            const int errFd = open(err.c_str(), O_WRONLY | O_CREAT, 0600);
            if (outFd < 0 || errFd < 0 || dup2(outFd, 1) < 0 || dup2(errFd, 2) < 0)
                _exit(127);
            if (outputToPipe)
                close(pipeEnds[0]);
            execv(cargs[0], cargs.data());
            _exit(127);
        }
        if (outputToPipe) {
            close(pipeEnds[1]);
            Reader = pipeEnds[0];
        }
        // The device list is read and the capture started within this time on a loaded machine.
        std::this_thread::sleep_for(1500ms);
    }
    ~TDecoder() {
        if (Child > 0 && Status() == Running) {
            kill(Child, SIGKILL);
            waitpid(Child, nullptr, 0);
        }
        if (Reader >= 0)
            close(Reader);
    }
    std::string Out() const { return ReadFile(Dir.File("out")); }
    std::string Err() const { return ReadFile(Dir.File("err")); }
    void Signal(int signal) { kill(Child, signal); }
    void CloseReader() {
        close(Reader);
        Reader = -1;
    }
    // The exit status once it has ended within the bound; Running if it still runs, -1 for
    // an end by a signal.
    int WaitForExit(std::chrono::milliseconds bound) {
        Within(bound, [this] { return Status() != Running; });
        return Status();
    }
    static constexpr int Running = -2;

  private:
    int Status() {
        if (Exit == Running) {
            int status = 0;
            if (waitpid(Child, &status, WNOHANG) == Child)
                Exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        return Exit;
    }

    TTempDir Dir;
    pid_t Child = -1;
    int Reader = -1;
    int Exit = Running;
};

const std::string LocalStamp = R"(\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d)";

class LiveDecode : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        for (const char *name : {"second", "third"}) {
            std::string description = name;
            description[0] = static_cast<char>(std::toupper(description[0]));
            Modules += Shell(std::string("pactl load-module module-null-sink sink_name=") + name +
                             " rate=48000 channels=1 format=s16le"
                             " sink_properties=device.description=" +
                             description + "_Test") +
                       " ";
        }
    }
    static void TearDownTestSuite() {
        std::istringstream modules(Modules);
        for (std::string module; modules >> module;)
            Shell("pactl unload-module " + module);
    }
    static inline std::string Modules; // the extra sinks' modules
};

TEST_F(LiveDecode, ListsTheServersSourcesByDescriptionDefaultFirst) {
    const TProcessResult r = RunProcess({Decoder, "--list-devices"});
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(r.Out, "0 : Monitor of DTMF_Test\n"
                     "1 : Monitor of Second_Test\n"
                     "2 : Monitor of Third_Test\n");
}

TEST_F(LiveDecode, KeysPlayedAreDecodedAndASignalClosesTheLineWithItsStamp) {
    const struct {
        std::string Device; // as given after --device
        std::string Sink;   // where the keys are played
        int Signal;         // what ends the run
    } cases[] = {{"", "dtmf", SIGTERM}, {"second", "second", SIGINT}, {"2", "third", SIGTERM}};
    for (const auto &c : cases) {
        std::vector<std::string> args = {"--device"};
        if (!c.Device.empty())
            args.push_back(c.Device);
        TDecoder decoder(args);
        // Keys into another sink at the same time are not heard.
        std::thread other([&] { Play("AAA", c.Sink == "dtmf" ? "second" : "dtmf"); });
        Play("159#", c.Sink);
        other.join();
        // Well before the line would close by itself.
        decoder.Signal(c.Signal);
        EXPECT_EQ(decoder.WaitForExit(5s), 0) << c.Device << ": " << decoder.Err();
        EXPECT_TRUE(std::regex_match(decoder.Out(), std::regex(">159# : " + LocalStamp + "\n>\n")))
            << c.Device << ": " << decoder.Out();
        EXPECT_EQ(decoder.Err(), "") << c.Device;
    }
}

TEST_F(LiveDecode, ADeviceThatCannotBeOpenedIsOneLineAndStatusOne) {
    const struct {
        const char *Device;
        const char *Says;
    } cases[] = {
        {"3", "no capture device 3 (devices 0 to 2"}, // one past the last of the three
        {"7", "no capture device 7 (devices 0 to 2"},
        {"Nope", "no capture device is called Nope"},
        {"Test", "more than one capture device fits Test: '0 : Monitor of DTMF_Test', "},
        // A name with a line break is quoted, not echoed, so it cannot forge a line.
        {"x\n{\"event\":\"line\",\"keys\":\"666\"}\n",
         "no capture device is called 'x'$'\\n''{\"event\":\"line\",\"keys\":\"666\"}'$'\\n'"},
    };
    for (const auto &c : cases) {
        // A device chosen by mistake would record until the bound.
        const TProcessResult r =
            RunProcess({"/usr/bin/timeout", "20", Decoder, "--device", c.Device});
        EXPECT_EQ(r.ExitCode, 1) << c.Device;
        EXPECT_EQ(r.Out, "") << c.Device;
        EXPECT_EQ(r.Err.rfind(std::string("ombrel-decode: ") + c.Says, 0), 0u) << r.Err;
        EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
    }
}

TEST_F(LiveDecode, JsonLinesParseAndCarryTheKeys) {
    TDecoder decoder({"--device", "--json"});
    Play("26*");
    std::this_thread::sleep_for(1500ms); // the line closes by itself
    decoder.Signal(SIGTERM);
    EXPECT_EQ(decoder.WaitForExit(5s), 0) << decoder.Err();
    std::string keys, lines;
    std::istringstream out(decoder.Out());
    for (std::string line; std::getline(out, line);) {
        const nlohmann::json object = nlohmann::json::parse(line, nullptr, false);
        ASSERT_TRUE(object.is_object()) << line;
        const std::string event = object.value("event", "");
        if (event == "key") {
            keys += object.value("key", "?");
            EXPECT_TRUE(object.contains("low_hz") && object.contains("twist_db")) << line;
        }
        if (event == "line")
            lines += object.value("keys", "?") + "|";
        EXPECT_TRUE(std::regex_match(object.value("time", ""), std::regex(LocalStamp))) << line;
        EXPECT_TRUE(object.contains("iso")) << line;
    }
    EXPECT_EQ(keys, "26*");
    EXPECT_EQ(lines, "26*|");
}

TEST_F(LiveDecode, AClosedStandardOutputEndsItQuietly) {
    TDecoder decoder({"--device"}, true);
    decoder.CloseReader();
    EXPECT_EQ(decoder.WaitForExit(5s), 0);
    EXPECT_EQ(decoder.Err(), "");
}

// Needs a server of its own: the server is killed and started again.
TEST(LiveDecodeServer, KeepsListeningThroughAServerRestart) {
    const char *control = std::getenv("OMBREL_PULSE_CONTROL");
    ASSERT_NE(control, nullptr) << "run beside tests/support/run-with-pulse.sh";
    TDecoder decoder({"--device"});
    Play("12");
    Shell(std::string(control) + " kill");
    EXPECT_TRUE(Within(10s, [&] { return decoder.Err().find("gone") != std::string::npos; }))
        << decoder.Err();
    Shell(std::string(control) + " start");
    EXPECT_TRUE(Within(15s, [&] { return decoder.Err().find("back") != std::string::npos; }))
        << decoder.Err();
    Play("34");
    decoder.Signal(SIGTERM);
    EXPECT_EQ(decoder.WaitForExit(5s), 0) << decoder.Err();
    // The first line closed while the server was away; the keys after the restart have their own.
    EXPECT_TRUE(std::regex_match(
        decoder.Out(), std::regex(">12 : " + LocalStamp + "\n>34 : " + LocalStamp + "\n>\n")))
        << decoder.Out();
    EXPECT_EQ(decoder.Err(), "ombrel-decode: the capture device is gone; listening for it to "
                             "come back\nombrel-decode: the capture device is back\n");
}

// Seconds since midnight of an ISO 8601 stamp ("...T16:33:48.290+01:00").
double SecondsOfDay(const std::string &iso) {
    int h = 0, m = 0;
    double sec = 0;
    std::sscanf(iso.c_str() + iso.find('T') + 1, "%d:%d:%lf", &h, &m, &sec);
    return h * 3600 + m * 60 + sec;
}

// The JSON objects of one kind among the lines of text.
std::vector<nlohmann::json> Events(const std::string &text, const std::string &event) {
    std::vector<nlohmann::json> events;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const nlohmann::json object = nlohmann::json::parse(line, nullptr, false);
        if (object.is_object() && object.value("event", "") == event)
            events.push_back(object);
    }
    return events;
}

// Needs a server of its own: the server is frozen. parec records the same source beside the
// decoder; its recording holds every sample the server made, so the keys' positions in it are
// the real ones (the server sends what it made during the freeze at once when it thaws).
TEST(LiveDecodeFrozen, TheOpenLineClosesOnTimeAndLaterPositionsStayTrue) {
    const char *control = std::getenv("OMBREL_PULSE_CONTROL");
    ASSERT_NE(control, nullptr) << "run beside tests/support/run-with-pulse.sh";
    const std::string server = Shell(std::string(control) + " pid");
    const pid_t serverPid = std::stoi(server);
    TTempDir dir;
    const std::string reference = dir.File("reference.raw");
    const pid_t recorder = fork();
    if (recorder == 0) {
        const int fd = open(reference.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 1);
        execlp("parec", "parec", "--raw", "--format=s16le", "--rate=48000", "--channels=1",
               "--latency-msec=20", "-d", "dtmf.monitor", static_cast<char *>(nullptr));
        _exit(127);
    }
    TDecoder decoder({"--device", "--json"});
    Play("1");
    kill(serverPid, SIGSTOP); // while the line of the key 1 is open
    std::this_thread::sleep_for(5s);
    kill(serverPid, SIGCONT);
    std::this_thread::sleep_for(1s);
    Play("2");
    std::this_thread::sleep_for(1500ms);
    decoder.Signal(SIGTERM);
    EXPECT_EQ(decoder.WaitForExit(5s), 0) << decoder.Err();
    kill(recorder, SIGTERM);
    waitpid(recorder, nullptr, 0);

    const auto keys = Events(decoder.Out(), "key");
    const auto lines = Events(decoder.Out(), "line");
    ASSERT_EQ(keys.size(), 2u) << decoder.Out();
    ASSERT_GE(lines.size(), 1u) << decoder.Out();
    // 51 blocks after the key was written, in real time, although no sound came meanwhile.
    const double late = SecondsOfDay(lines[0].value("iso", "")) -
                        SecondsOfDay(keys[0].value("iso", "")) - 51 * 1024 / 48000.0;
    EXPECT_LT(std::abs(late), 0.3) << decoder.Out();
    const TProcessResult heard = RunProcess({Decoder, "--json", "-"}, ReadFile(reference));
    const auto truth = Events(heard.Out, "key");
    ASSERT_EQ(truth.size(), 2u) << heard.Out << heard.Err;
    const double offset1 = keys[0].value("start_ms", 0.0) - truth[0].value("start_ms", 0.0);
    const double offset2 = keys[1].value("start_ms", 0.0) - truth[1].value("start_ms", 0.0);
    std::printf("line closed %+.3f s from its due time; positions after the freeze %+.1f ms off\n",
                late, offset2 - offset1);
    EXPECT_LT(std::abs(offset2 - offset1), 50.0)
        << "live " << keys[1].value("start_ms", 0.0) << ", recorded "
        << truth[1].value("start_ms", 0.0) << " (" << offset1 << " ms apart before the freeze)";
}

} // namespace
