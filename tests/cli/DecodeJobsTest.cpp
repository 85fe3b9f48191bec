// ombrel-decode on several inputs: each file's lines labelled and in the order
// given whatever the number of jobs, a broken file one line on standard error
// and exit status 1, lists of names, and the channels of a stereo call apart.
#include "platform/text/QuotedName.h"

#include "tests/support/DtmfSynth.h"
#include "tests/support/ProcessRun.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string Decoder = OMBREL_DECODE;

TProcessResult Decode(std::vector<std::string> args, const std::string &input = "") {
    args.insert(args.begin(), Decoder);
    return RunProcess(args, input);
}

std::vector<std::string> Lines(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Files of keys of different lengths, so that with several jobs they end in another order than
// the one given: the longest first.
std::vector<std::string> KeyFiles(const TTempDir &dir) {
    const std::vector<std::string> keys = {
        "0123456789ABCD*#0123456789", "42", "7", "#*", "159D", "3", "86", "ABCD"};
    std::vector<std::string> files;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        TSignal s = KeySequence(keys[i], 0.08, 0.07);
        AddWhiteNoise(s, 100, static_cast<std::uint32_t>(i + 1));
        files.push_back(dir.File("keys-" + std::to_string(i) + ".wav"));
        WriteWav(files.back(), ToPcm(s), 48000);
    }
    return files;
}

TEST(DecodeJobsTest, EachFileLabelledInTheOrderGivenAndABrokenOneNamedOnStandardError) {
    const TTempDir dir;
    WriteWav(dir.File("a.wav"), ToPcm(KeySequence("123", 0.1, 0.1)), 48000);
    WriteWav(dir.File("c.wav"), ToPcm(KeySequence("#", 0.1, 0.1)), 48000);
    std::ofstream(dir.File("b.wav")) << "not a sound\n";
    const std::string a = dir.File("a.wav"), b = dir.File("b.wav"), c = dir.File("c.wav");
    const std::regex stamp(R"( : \+00:00:\d\d\.\d\d\d)");
    // The same three from the command line, from a list file and from a list on standard input.
    std::ofstream(dir.File("list")) << a << "\n" << b << "\n\n" << c << "\n";
    const struct {
        std::vector<std::string> Args;
        std::string Input;
    } cases[] = {{{a, b, c}, ""},
                 {{"--files-from", dir.File("list")}, ""},
                 {{"--jobs", "3", "--files-from", "-"}, a + "\n" + b + "\n" + c + "\n"},
                 {{a, "--files-from", "-"}, b + "\n" + c}};
    for (const auto &k : cases) {
        const TProcessResult r = Decode(k.Args, k.Input);
        EXPECT_EQ(r.ExitCode, 1) << r.Err;
        EXPECT_EQ(std::regex_replace(r.Out, stamp, " : T"),
                  a + ":>123 : T\n" + a + ":>\n" + c + ":># : T\n" + c + ":>\n");
        const std::vector<std::string> errors = Lines(r.Err);
        ASSERT_EQ(errors.size(), 1u) << r.Err;
        EXPECT_EQ(errors[0].rfind("ombrel-decode: cannot read " + b + ": ", 0), 0u) << r.Err;
    }
    // In a list, "-" is a file of that name, not standard input: here one that is not there, and
    // one that is.
    const TProcessResult dash = Decode({"--files-from", "-"}, "-\n" + a + "\n");
    EXPECT_EQ(dash.ExitCode, 1);
    EXPECT_EQ(std::regex_replace(dash.Out, stamp, " : T"), a + ":>123 : T\n" + a + ":>\n");
    EXPECT_EQ(dash.Err.rfind("ombrel-decode: cannot read -: ", 0), 0u) << dash.Err;
    WriteWav(dir.File("-"), ToPcm(KeySequence("9", 0.1, 0.1)), 48000);
    const TProcessResult named =
        RunProcess({"/bin/sh", "-c",
                    "cd " + dir.Path + " && printf -- '-\\n' | " + Decoder + " --files-from -"});
    EXPECT_EQ(named.ExitCode, 0) << named.Err;
    EXPECT_EQ(std::regex_replace(named.Out, stamp, " : T"), "-:>9 : T\n-:>\n");
    // All read: status 0.
    const TProcessResult good = Decode({a, c});
    EXPECT_EQ(good.ExitCode, 0) << good.Err;
    EXPECT_EQ(good.Err, "");
    // A list that is not there is an error before anything is decoded.
    const TProcessResult noList = Decode({a, "--files-from", dir.File("missing")});
    EXPECT_EQ(noList.ExitCode, 1);
    EXPECT_EQ(noList.Out, "");
    EXPECT_NE(noList.Err.find("cannot read the list"), std::string::npos) << noList.Err;
}

TEST(DecodeJobsTest, ManyJobsGiveTheSameBytesAsOne) {
    const TTempDir dir;
    std::vector<std::string> files = KeyFiles(dir);
    files.push_back(dir.File("missing.wav"));
    for (const std::vector<std::string> &options : std::vector<std::vector<std::string>>{
             {}, {"--strict", "--json"}, {"--measure"}, {"--strict", "--trace"}}) {
        std::vector<std::string> one = options, four = options;
        one.insert(one.end(), {"--jobs", "1"});
        four.insert(four.end(), {"--jobs=4"});
        one.insert(one.end(), files.begin(), files.end());
        four.insert(four.end(), files.begin(), files.end());
        const TProcessResult r1 = Decode(one);
        const TProcessResult r4 = Decode(four);
        EXPECT_EQ(r1.ExitCode, 1);
        EXPECT_EQ(r4.ExitCode, 1);
        EXPECT_EQ(r4.Out, r1.Out) << options.size();
        EXPECT_EQ(r4.Err, r1.Err);
        // Every line says its file, and the files come in the order given.
        std::size_t file = 0;
        for (const std::string &line : Lines(r1.Out)) {
            while (file < files.size() && line.find(files[file]) == std::string::npos)
                ++file;
            ASSERT_LT(file, files.size() - 1) << line;
        }
        EXPECT_EQ(file, files.size() - 2) << "the last file that can be read comes last";
    }
}

TEST(DecodeJobsTest, NamesWithControlCharactersAreQuotedInTheLabel) {
    const TTempDir dir;
    const std::string odd = dir.File("call\n1\x1b[2J.wav");
    const std::string plain = dir.File("call-2.wav");
    WriteWav(odd, ToPcm(KeySequence("5", 0.1, 0.1)), 48000);
    WriteWav(plain, ToPcm(KeySequence("6", 0.1, 0.1)), 48000);
    const TProcessResult r = Decode({"--measure", odd, plain});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    const std::vector<std::string> lines = Lines(r.Out);
    ASSERT_EQ(lines.size(), 4u) << r.Out; // a header and a key for each
    EXPECT_EQ(lines[1].rfind(QuotedName(odd) + ":5\t", 0), 0u) << lines[1];
    EXPECT_EQ(lines[1].find('\x1b'), std::string::npos);
    EXPECT_EQ(lines[3].rfind(plain + ":6\t", 0), 0u) << lines[3];
    // JSON carries the name itself, escaped as JSON escapes it.
    const TProcessResult json = Decode({"--json", odd, plain});
    ASSERT_EQ(json.ExitCode, 0) << json.Err;
    EXPECT_EQ(nlohmann::json::parse(Lines(json.Out).at(0)).at("file"), odd);
}

// A stereo call at 8 kHz: keys on the left, a voice on the right.
std::string StereoCall(const TTempDir &dir, const std::string &keys) {
    const std::string speech = dir.File("speech.wav");
    const TProcessResult speak = RunProcess(
        {"/usr/bin/espeak-ng", "-v", "en-us+f3", "-w", speech,
         "Thank you for calling. For sales, press one. For support, press two, or stay on the "
         "line."});
    EXPECT_EQ(speak.ExitCode, 0) << "espeak-ng (Debian package espeak-ng) is needed";
    TSignal left = Pause(0.5);
    Append(left, KeySequence(keys, 0.1, 0.1));
    WriteWav(dir.File("left.wav"), ToPcm(left), 48000);
    const std::string call = dir.File("call.wav");
    const TProcessResult merge = RunProcess({"/usr/bin/sox", "-M", dir.File("left.wav"), "-r",
                                             "48000", speech, "-r", "8000", "-b", "16", call});
    EXPECT_EQ(merge.ExitCode, 0) << "sox (Debian package sox) is needed: " << merge.Err;
    return call;
}

TEST(DecodeJobsTest, EachChannelOnItsOwnAndOneChannelAlone) {
    const TTempDir dir;
    const std::string call = StereoCall(dir, "4711#");
    const std::regex stamp(R"( : \+\d\d:\d\d:\d\d\.\d\d\d)");
    const auto run = [&](std::vector<std::string> args) {
        args.insert(args.begin(), "--strict");
        const TProcessResult r = Decode(args);
        EXPECT_EQ(r.ExitCode, 0) << r.Err;
        return std::regex_replace(r.Out, stamp, " : T");
    };
    EXPECT_EQ(run({"--each-channel", call}), "1:>4711# : T\n1:>\n2:>\n");
    EXPECT_EQ(run({"--channel", "1", call}), ">4711# : T\n>\n");
    EXPECT_EQ(run({"--channel=2", call}), ">\n");
    // With several files, the channel follows the file's name.
    EXPECT_EQ(run({"--each-channel", call, call}), call + ":1:>4711# : T\n" + call + ":1:>\n" +
                                                       call + ":2:>\n" + call + ":1:>4711# : T\n" +
                                                       call + ":1:>\n" + call + ":2:>\n");
    // A channel the file has not is that file's error.
    const TProcessResult third = Decode({"--channel", "3", call});
    EXPECT_EQ(third.ExitCode, 1);
    EXPECT_EQ(third.Out, "");
    EXPECT_EQ(third.Err, "ombrel-decode: " + call + ": no channel 3: the sound has 2 channels\n");
}

TEST(DecodeJobsTest, JsonObjectsCarryFileAndChannel) {
    const TTempDir dir;
    const std::string call = StereoCall(dir, "90");
    const std::string mono = dir.File("mono.wav");
    WriteWav(mono, ToPcm(KeySequence("2", 0.1, 0.1)), 48000);
    const TProcessResult r = Decode({"--strict", "--json", "--each-channel", call, mono});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    std::vector<std::string> seen;
    for (const std::string &line : Lines(r.Out)) {
        const auto object = nlohmann::ordered_json::parse(line);
        ASSERT_TRUE(object.contains("file") && object.contains("channel")) << line;
        ASSERT_EQ(object.begin().key(), "file") << line;
        seen.push_back(object.at("file").get<std::string>() + " " +
                       std::to_string(object.at("channel").get<int>()) + " " +
                       object.at("event").get<std::string>() + " " +
                       (object.at("event") == "key" ? object.at("key") : object.at("keys"))
                           .get<std::string>());
    }
    EXPECT_EQ(seen,
              (std::vector<std::string>{call + " 1 key 9", call + " 1 key 0", call + " 1 line 90",
                                        mono + " 1 key 2", mono + " 1 line 2"}));
    // One input and no channel option: the objects are as they always were.
    const TProcessResult one = Decode({"--json", mono});
    ASSERT_EQ(one.ExitCode, 0) << one.Err;
    EXPECT_FALSE(nlohmann::json::parse(Lines(one.Out).at(0)).contains("file"));
    EXPECT_FALSE(nlohmann::json::parse(Lines(one.Out).at(0)).contains("channel"));
}

} // namespace
