// ombrel-decode as a user runs it: generated WAV, FLAC and raw input at several
// rates and channel counts, the trace, a live pipe, and bad input of every kind.
#include "cli/SoundInput.h"
#include "cli/Stamp.h"

#include "tests/support/DtmfSynth.h"
#include "tests/support/MemoHost.h"
#include "tests/support/ProcessRun.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <regex>

namespace {

const std::string AllKeys = "123A456B789C*0#D";
const std::string Decoder = OMBREL_DECODE;

// The input goes to the child's standard input, so without a file name the decoder reads it as raw
// samples, and the default is an empty stream. The arguments are taken by value so that the
// program path can be put in front of them.
TProcessResult Decode(std::vector<std::string> args, const std::string &input = "") {
    args.insert(args.begin(), Decoder);
    return RunProcess(args, input);
}

// The raw input format is 16-bit little endian, so the low byte goes first. The cast to unsigned
// comes before the shift so that negative samples keep their plain bit pattern: -2 is 0xFFFE and
// becomes FE FF.
std::string RawBytes(const TPcm &pcm) {
    std::string bytes;
    for (const std::int16_t v : pcm) {
        bytes += static_cast<char>(static_cast<std::uint16_t>(v) & 0xFF);
        bytes += static_cast<char>(static_cast<std::uint16_t>(v) >> 8);
    }
    return bytes;
}

// The same sound in every channel, channels interleaved.
TPcm Interleave(const TPcm &mono, int channels) {
    // Each sample is repeated once per channel before the next one follows: 5, 7 in two channels
    // become 5, 5, 7, 7.
    TPcm out;
    for (const std::int16_t v : mono) {
        out.insert(out.end(), channels, v);
    }
    return out;
}

// Each key for 0.1 s and a pause of 0.1 s, synthesised at the given rate.
TPcm AtRate(const std::string &keys, int rate) {
    TSignal s;
    for (const char key : keys) {
        const auto [low, high] = KeyFrequencies(key);
        for (int i = 0; i < rate / 10; ++i) {
            s.push_back(8000 *
                        (std::sin(TwoPi * low * i / rate) + std::sin(TwoPi * high * i / rate)));
        }
        s.insert(s.end(), rate / 10, 0.0);
    }
    return ToPcm(s);
}

// This is the local date and time, day first, as it closes a line when the input is a pipe. Files
// get a position starting with a plus sign instead, unless --wall-clock is given.
const std::regex LocalStamp(R"(\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d)");

TEST(DecodeCliTest, FileGivesTranscriptWithThePositionInTheFile) {
    const TTempDir dir;
    const TPcm pcm = ToPcm(KeySequence(AllKeys, 0.1, 0.1));
    WriteWav(dir.File("keys.wav"), pcm, 48000);
    const TProcessResult r = Decode({dir.File("keys.wav")});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(r.Err, "");
    std::smatch m;
    // The pattern must cover the whole output: one closed line with its stamp, then the mark of
    // the next line, which stays empty. Hours and minutes can be fixed at zero because the sound
    // lasts only seconds.
    ASSERT_TRUE(std::regex_match(r.Out, m, std::regex(R"(>(\S+) : \+00:00:(\d\d\.\d\d\d)\n>\n)")))
        << r.Out;
    EXPECT_EQ(m[1], AllKeys);
    // The last key starts at 3.0 s and is written when its second block has been analysed,
    // two to three blocks later; the line closes 51 blocks (1.088 s) after that.
    EXPECT_NEAR(std::stod(m[2]), 3.0 + 2.5 * BlockSeconds + 1.088, 0.6 * BlockSeconds);
}

TEST(DecodeCliTest, WallClockStampsAFileWithTheLocalTime) {
    const TTempDir dir;
    WriteWav(dir.File("keys.wav"), ToPcm(KeySequence("42", 0.1, 0.1)), 48000);
    const TProcessResult r = Decode({"--wall-clock", dir.File("keys.wav")});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_TRUE(std::regex_match(
        r.Out, std::regex(">42 : " + std::string(R"(\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d)") + "\n>\n")))
        << r.Out;
}

TEST(DecodeCliTest, EveryRateAndChannelCountFromFilesAndPipes) {
    // The rates lie below, at and above the engine's 48 kHz, so both directions of resampling are
    // run, and the channel counts show that extra channels do not disturb the keys.
    const struct {
        int Rate, Channels;
    } formats[] = {{48000, 1}, {48000, 2}, {8000, 1}, {44100, 2}, {96000, 1}, {22050, 6}};
    const TTempDir dir;
    for (const auto &f : formats) {
        const TPcm pcm = Interleave(AtRate(AllKeys, f.Rate), f.Channels);
        const std::string where = std::to_string(f.Rate) + " Hz, " + std::to_string(f.Channels);
        const std::string wav = dir.File("keys.wav");
        WriteWav(wav, pcm, f.Rate, f.Channels);
        const TProcessResult file = Decode({wav});
        ASSERT_EQ(file.ExitCode, 0) << where << file.Err;
        // The compared part is 1 + 16 + 4 = 21 characters long and ends with the plus sign, which
        // tells a position in the file from a wall-clock stamp.
        EXPECT_EQ(file.Out.substr(0, 1 + AllKeys.size() + 4), ">" + AllKeys + " : +") << where;

        // Raw samples have no header, so rate and channel count must be given. One option has its
        // value as a separate argument and the other after an equals sign, which covers both
        // spellings.
        const TProcessResult pipe =
            Decode({"--rate", std::to_string(f.Rate), "--channels=" + std::to_string(f.Channels)},
                   RawBytes(pcm));
        ASSERT_EQ(pipe.ExitCode, 0) << where << pipe.Err;
        std::smatch m;
        ASSERT_TRUE(std::regex_match(pipe.Out, m, std::regex(">(\\S+) : (.*)\n>\n"))) << pipe.Out;
        EXPECT_EQ(m[1], AllKeys) << where;
        EXPECT_TRUE(std::regex_match(m[2].str(), LocalStamp)) << m[2];
    }
}

TEST(DecodeCliTest, FlacAndFloatFilesDecodeToo) {
    const TTempDir dir;
    const TPcm pcm = ToPcm(KeySequence(AllKeys, 0.1, 0.1));
    for (const int format : {0x170002 /* FLAC, 16 bit */, 0x010006 /* WAV, float */}) {
        // Both formats use the same neutral file ending, so the name does not tell the decoder
        // which one it is reading.
        const std::string path = dir.File("keys.snd");
        WriteWav(path, pcm, 48000, 1, format);
        const TProcessResult r = Decode({path});
        ASSERT_EQ(r.ExitCode, 0) << r.Err;
        EXPECT_EQ(r.Out.substr(0, 1 + AllKeys.size()), ">" + AllKeys) << std::hex << format;
    }
}

// The trace the engine itself gives for pcm, with the zero padding and trailing silence.
std::string EngineTrace(const TPcm &pcm, bool agc) {
    // The engine runs inside the test process on the same samples, which gives a reference for the
    // program's trace without repeating expected numbers here.
    TMemoHost host;
    host.Agc = agc;
    TDecodingEngine engine(host);
    std::string trace = "block\tpeak\tdetected\twritten\tstamp\n";
    int index = 0;
    // The report describes the block just processed, so it has to be read before the next block is
    // fed. A space means no key and is shown as an underscore, so that a field is never blank.
    const auto feed = [&](const TBlockSamples &block) {
        engine.ProcessBlock(AsBuffer(block));
        const TBlockReport &r = engine.LastBlock();
        const auto shown = [](char c) { return c == ' ' ? '_' : c; };
        trace += std::to_string(index++) + "\t" + std::to_string(r.Peak) + "\t" +
                 shown(r.Detected) + "\t" + shown(r.Written) + "\t" + (r.Stamped ? "1" : "0") +
                 "\n";
    };
    for (const TBlockSamples &block : ToBlocks(pcm)) {
        feed(block);
    }
    // At least one block of silence is fed, even when no stamp is pending; that is why empty input
    // still gives one trace row. After a key the silence goes on until the stamp has been written,
    // since only then is the line closed.
    do {
        feed(TBlockSamples{});
    } while (engine.StampPending());
    return trace;
}

TEST(DecodeCliTest, TraceShowsEveryBlockAsTheEngineSawIt) {
    TSignal s = KeySequence("9*", 0.1, 0.3);
    AddWhiteNoise(s, 200, 3);
    Append(s, Pause(0.01)); // ends inside a block
    const TPcm pcm = ToPcm(s);
    for (const bool agc : {false, true}) {
        // The dash names standard input explicitly, and --agc is added after it, so an option is
        // also accepted behind the input.
        std::vector<std::string> args = {"--trace", "-"};
        if (agc) {
            args.push_back("--agc");
        }
        const TProcessResult r = Decode(args, RawBytes(pcm));
        ASSERT_EQ(r.ExitCode, 0) << r.Err;
        EXPECT_EQ(r.Out, EngineTrace(pcm, agc)) << "agc " << agc;
        // Equal traces could both lack keys, so this asks for a row in which the 9 is detected and
        // written without a stamp.
        EXPECT_NE(r.Out.find("\t9\t9\t0\n"), std::string::npos);
        // The last nine characters are the end of a silent row: peak 0, no key detected or
        // written, stamp set. It shows that the trace stops with the block that closes the line.
        EXPECT_EQ(r.Out.substr(r.Out.size() - 9), "\t0\t_\t_\t1\n") << "ends with the stamp";
    }
}

TEST(DecodeCliTest, EmptyInputStillClosesTheTranscript) {
    // With no keys there is nothing to stamp, so the transcript is just the mark of an open line
    // and a line break. The trace still has its header and one silent block.
    EXPECT_EQ(Decode({}).Out, ">\n");
    EXPECT_EQ(Decode({"--trace"}).Out, "block\tpeak\tdetected\twritten\tstamp\n0\t0\t_\t_\t0\n");
    const TTempDir dir;
    WriteWav(dir.File("empty.wav"), {}, 48000);
    const TProcessResult r = Decode({dir.File("empty.wav")});
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(r.Out, ">\n");
}

TEST(DecodeCliTest, AKeyAtTheVeryEndIsStillWritten) {
    // 80 ms are 3840 samples, or 3.75 blocks of 1024, so the last block is only complete after
    // padding, and the line closes only in added silence.
    const TPcm pcm = ToPcm(Key('C', 0.08)); // no pause after it
    const TProcessResult r = Decode({}, RawBytes(pcm));
    ASSERT_EQ(r.ExitCode, 0);
    EXPECT_TRUE(std::regex_match(r.Out, std::regex(">C : .*\n>\n"))) << r.Out;
}

TEST(DecodeCliTest, HelpAndVersion) {
    const TProcessResult help = Decode({"--help"});
    EXPECT_EQ(help.ExitCode, 0);
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // that the text begins with these words. The later tests use the same idiom.
    EXPECT_EQ(help.Out.rfind("Usage: ombrel-decode", 0), 0u);
    const TProcessResult version = Decode({"--version"});
    EXPECT_EQ(version.ExitCode, 0);
    EXPECT_TRUE(std::regex_match(version.Out, std::regex("ombrel-decode \\d+\\.\\d+\\.\\d+\n")));
}

TEST(DecodeCliTest, BadOptionsAndNumbersAreOneClearLine) {
    const struct {
        std::vector<std::string> Args;
        const char *Says;
    } cases[] = {
        {{"--bogus"}, "unknown option --bogus (see --help)"},
        {{"--x\n{\"event\":\"line\"}"}, "unknown option '--x'$'\\n''{\"event\":\"line\"}'"},
        {{"-x"}, "unknown option -x"},
        {{"--rate"}, "--rate needs a number"},
        {{"--rate", "fast"}, "bad sample rate fast:"},
        {{"--rate=0"}, "bad sample rate 0:"},
        {{"--rate", "48000.5"}, "bad sample rate 48000.5:"},
        {{"--rate", "99999999999"}, "bad sample rate"},
        {{"--channels", "0"}, "bad channel count 0:"},
        {{"--channels=-2"}, "bad channel count -2:"},
        {{"--agc=1"}, "--agc takes no value"},
        {{"-", "a.wav", "-"}, "only once"},
        {{"--files-from", "-", "-"}, "cannot hold both"},
        {{"--files-from"}, "--files-from needs a file"},
        {{"--files-from="}, "--files-from needs a file"},
        {{"--rate", "8000", "--files-from", "list"}, "raw input"},
        {{"--jobs", "0"}, "bad number of jobs 0:"},
        {{"--jobs=many"}, "bad number of jobs many:"},
        {{"--channel", "0"}, "bad channel 0:"},
        {{"--channel", "1", "--each-channel"}, "give one of them"},
        {{"--device", "--each-channel"}, "--device records one channel"},
        {{"--device", "--files-from", "list"}, "give no input"},
        {{"--rate", "8000", "some.wav"}, "raw input"},
        {{"--json", "--measure"}, "give one of them"},
        {{"--trace", "--json"}, "give one of them"},
        {{"--device", "some.wav", "other.wav"}, "give no input"},
        {{"--device", "--rate", "8000"}, "give no input"},
        {{"--list-devices", "some.wav"}, "only lists"},
        {{"--list-devices", "--device=1"}, "only lists"},
        {{"--json=1"}, "--json takes no value"},
    };
    for (const auto &c : cases) {
        const TProcessResult r = Decode(c.Args);
        EXPECT_EQ(r.ExitCode, 2) << c.Says;
        EXPECT_EQ(r.Out, "") << c.Says;
        EXPECT_EQ(r.Err.rfind("ombrel-decode: ", 0), 0u) << r.Err;
        EXPECT_NE(r.Err.find(c.Says), std::string::npos) << r.Err;
        EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
    }
}

// A WAV file's bytes with another sample rate in its header.
std::string WithRate(std::string wav, std::uint32_t rate) {
    // In a WAV file whose format chunk comes first, bytes 24 to 27 hold the sample rate, lowest
    // byte first: 10 becomes 0A 00 00 00. The string must be at least that long and is a copy, so
    // the caller's bytes stay as they were.
    for (int i = 0; i < 4; ++i) {
        wav[24 + i] = static_cast<char>(rate >> (8 * i));
    }
    return wav;
}

std::string ReadBytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses keep this from being read as a function declaration, and the empty
    // braces stand for the end of the stream. A file that cannot be opened gives an empty string.
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Writes the bytes to the path; returns the path.
std::string WriteBytes(const std::string &path, const std::string &bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

TEST(DecodeCliTest, BadFilesAreReportedAndWhatCameBeforeStays) {
    const TTempDir dir;
    const TPcm pcm = ToPcm(KeySequence("0#", 0.1, 0.1));
    WriteWav(dir.File("keys.wav"), pcm, 48000);
    const std::string bytes = ReadBytes(dir.File("keys.wav"));
    const auto write = [&](const std::string &name, const std::string &content) {
        return WriteBytes(dir.File(name), content);
    };
    const struct {
        std::string Path;
        const char *Says;
        const char *Out;
    } cases[] = {
        {dir.File("missing.wav"), "No such file", ""},
        {write("text.wav", "hello, not a sound\n"), "Format not recognised", ""},
        {write("header.wav", bytes.substr(0, 30)), "cannot read", ""},
        {write("empty.wav", ""), "cannot read", ""},
        {write("cut.wav", bytes.substr(0, bytes.size() * 3 / 4)), "truncated", ">0#"},
        {dir.Path, "cannot read", ""},
        {write("slow.wav", WithRate(bytes, 10)), "unsupported format: 10 Hz, 1 channel (", ""},
        // A name cannot forge a line of its own.
        {dir.File("x\n{\"event\":\"line\"}\n.wav"), "'$'\\n''{\"event\"", ""},
        {write("cut\n.wav", bytes.substr(0, bytes.size() * 3 / 4)), "truncated", ">0#"},
    };
    for (const auto &c : cases) {
        const TProcessResult r = Decode({c.Path});
        EXPECT_EQ(r.ExitCode, 1) << c.Path << r.Err;
        EXPECT_NE(r.Err.find(c.Says), std::string::npos) << r.Err;
        EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
        EXPECT_EQ(r.Out.rfind(c.Out, 0), 0u) << c.Path << ": " << r.Out;
    }
}

// A WAV file's bytes with extra bytes at the end of its data chunk, the lengths updated.
std::string WithDataTail(std::string wav, const std::string &tail) {
    // Writes a 32-bit length over four existing bytes, lowest byte first, as RIFF files store it.
    const auto put = [&](std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            wav[at + i] = static_cast<char>(value >> (8 * i));
        }
    };
    // The data chunk is searched for because other chunks may stand before it. It must be the last
    // one in the file, since its length is counted up to the end.
    const std::size_t data = wav.find("data");
    // The 8 covers the chunk's own name and length field. With the chunk at 36 in a file of 100
    // bytes and a tail of one byte, the data length becomes 100 - 36 - 8 + 1 = 57. The tail is not
    // appended yet, so its size is added here.
    put(data + 4, static_cast<std::uint32_t>(wav.size() - data - 8 + tail.size()));
    wav += tail;
    // The outer RIFF length leaves out its own first 8 bytes and is taken after the append, so it
    // already includes the tail: 101 - 8 = 93 in the same example.
    put(4, static_cast<std::uint32_t>(wav.size() - 8));
    return wav;
}

// A file given by name, through a pipe and through a FIFO: the last two hide its length.
TProcessResult DecodeOnEveryPath(const std::string &path, int way) {
    // In the last script cat runs in the background because opening a FIFO blocks until the other
    // side opens it too. The decoder is the last command in each script, so the shell returns its
    // exit code. The FIFO is named after the file, so that way works once per file.
    const char *scripts[] = {R"("$0" "$1")", R"(cat "$1" | "$0" /dev/stdin)",
                             R"(mkfifo "$1.fifo" && { cat "$1" >"$1.fifo" & "$0" "$1.fifo"; })"};
    // The arguments after the script become $0 and $1, so the paths need no quoting of their own.
    return RunProcess({"/bin/sh", "-c", scripts[way], Decoder, path});
}

TEST(DecodeCliTest, ShortWavIsReportedOnEveryPathAfterTheKeys) {
    const TTempDir dir;
    WriteWav(dir.File("keys.wav"), Interleave(ToPcm(KeySequence("0#", 0.1, 0.1)), 2), 48000, 2);
    const std::string bytes = ReadBytes(dir.File("keys.wav"));
    const auto write = [&](const std::string &name, const std::string &content) {
        return WriteBytes(dir.File(name), content);
    };
    const struct {
        std::string Path;
        const char *Says;
    } cases[] = {
        {write("cut.wav", bytes.substr(0, bytes.size() * 3 / 4)), "truncated"},
        {write("cut-odd.wav", bytes.substr(0, bytes.size() * 3 / 4 + 1)), "truncated"},
        {write("part1.wav", WithDataTail(bytes, "x")), "ended inside a frame: 1 byte left over"},
        {write("part3.wav", WithDataTail(bytes, "xyz")), "ended inside a frame: 3 bytes left"},
    };
    for (const auto &c : cases) {
        for (const int way : {0, 1, 2}) {
            const TProcessResult r = DecodeOnEveryPath(c.Path, way);
            const std::string where = c.Path + " way " + std::to_string(way) + ": ";
            EXPECT_EQ(r.ExitCode, 1) << where << r.Err;
            EXPECT_NE(r.Err.find(c.Says), std::string::npos) << where << r.Err;
            EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << where << r.Err;
            EXPECT_EQ(r.Out.rfind(">0#", 0), 0u) << where << r.Out;
        }
    }
    for (const int way : {0, 1, 2}) {
        const TProcessResult whole = DecodeOnEveryPath(dir.File("keys.wav"), way);
        EXPECT_EQ(whole.ExitCode, 0) << "way " << way << ": " << whole.Err;
    }
}

// Compressed sound comes in blocks, and writers such as sox count a pad byte into
// the data chunk: that is no partial frame. (libsndfile reads GSM from files only.)
TEST(DecodeCliTest, CompressedWavWithAnOddDataLengthIsWhole) {
    const TTempDir dir;
    // The header is followed by packed GSM blocks here, so the number of data bytes says nothing
    // about 16-bit frames, and a check based on sample size must not be applied.
    WriteWav(dir.File("gsm.wav"), AtRate("1", 8000), 8000, 1, SF_FORMAT_WAV | SF_FORMAT_GSM610);
    const std::string path = dir.File("padded.wav");
    std::ofstream(path, std::ios::binary)
        << WithDataTail(ReadBytes(dir.File("gsm.wav")), std::string(1, '\0'));
    const TProcessResult r = Decode({path});
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(r.Out.rfind(">1 : +", 0), 0u) << r.Out;
}

// A float WAV of the given samples, full scale at 1.0.
void WriteFloatWav(const std::string &path, const std::vector<float> &samples, int rate) {
    // For writing, libsndfile needs rate, channels and format filled in; the rest starts at zero.
    // The function returns void because ASSERT_NE leaves it with a plain return, which ends only
    // this helper and not the calling test.
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE *file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    const auto frames = static_cast<sf_count_t>(samples.size());
    EXPECT_EQ(sf_writef_float(file, samples.data(), frames), frames);
    // Closing completes the lengths in the header, so the file may be read only after this.
    sf_close(file);
}

constexpr float Inf = std::numeric_limits<float>::infinity();
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

TEST(DecodeCliTest, FloatSamplesClipToTheNearestEndAndNaNIsSilence) {
    // Full scale is 32768: 0.5 becomes 16384, and 1.0 would be one too many, so it clips to 32767,
    // while -1.0 fits exactly. Scaling 3e38 overflows a float to infinity, unlike 1e30, and must
    // clip all the same. NaN compares false with any limit, so clipping alone does not settle it.
    const struct {
        float In;
        std::int16_t Out;
    } cases[] = {{Inf, 32767},     {-Inf, -32768}, {NaN, 0},       {-NaN, 0},       {1e30f, 32767},
                 {-1e30f, -32768}, {1.5f, 32767},  {1.0f, 32767},  {-1.0f, -32768}, {0.5f, 16384},
                 {-0.25f, -8192},  {0.0f, 0},      {3e38f, 32767}, {-3e38f, -32768}};
    std::vector<float> in;
    for (const auto &c : cases) {
        in.push_back(c.In);
    }
    const TTempDir dir;
    WriteFloatWav(dir.File("odd.wav"), in, 48000);
    const auto input = TSoundInput::OpenFile(dir.File("odd.wav"));
    // There is room for one sample more than the file holds, so the count returned by Read also
    // shows that it stops at the end of the file.
    std::vector<std::int16_t> out(in.size() + 1);
    ASSERT_EQ(input->Read(out.data(), out.size()), in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        EXPECT_EQ(out[i], cases[i].Out) << "from " << cases[i].In;
    }
}

// Through the resampler, one bad sample in a pause must stay a click in that pause.
TEST(DecodeCliTest, FloatsThatAreNotFiniteDoNotSpreadThroughTheResampler) {
    const int rate = 8000;
    std::vector<float> in;
    for (const std::int16_t v : AtRate("147", rate)) {
        in.push_back(static_cast<float>(v) / 32768.0f);
    }
    // Keys and pauses take 800 samples each. 800 * 3 / 2 = 1200 is the middle of the first pause
    // (800 to 1599), and 800 * 7 / 2 = 2800 is the middle of the second (2400 to 3199). A
    // resampling filter sums neighbouring samples, so a value that is not finite would spoil each
    // sum it enters.
    in[rate / 10 * 3 / 2] = Inf; // in the pause after the first key
    in[rate / 10 * 7 / 2] = NaN; // after the second
    const TTempDir dir;
    WriteFloatWav(dir.File("keys.wav"), in, rate);
    const TProcessResult r = Decode({dir.File("keys.wav")});
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(r.Out.rfind(">147 : +", 0), 0u) << r.Out;
}

// A writer streaming to a pipe cannot know the length and puts a placeholder in
// the header; such a file is whole, not truncated.
TEST(DecodeCliTest, StreamedWavWithPlaceholderLengthsIsWhole) {
    const TTempDir dir;
    WriteWav(dir.File("keys.wav"), ToPcm(KeySequence("B", 0.1, 0.1)), 48000);
    std::ifstream whole(dir.File("keys.wav"), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(whole)), {});
    const auto data = bytes.find("data");
    ASSERT_NE(data, std::string::npos);
    // The two places are the RIFF length at 4 and the length of the data chunk, just behind its
    // name. As with a cut file, the header promises more than there is, so only the placeholder
    // value tells the two apart.
    for (const std::size_t at : {std::size_t{4}, data + 4}) {
        // The length 4 is given because the first byte is zero, and a string built from the
        // literal alone would end there.
        bytes.replace(at, 4, std::string("\x00\xF0\xFF\x7F", 4)); // 0x7FFFF000, as sox writes
    }
    std::ofstream(dir.File("streamed.wav"), std::ios::binary) << bytes;
    const TProcessResult r = Decode({dir.File("streamed.wav")});
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(r.Out.rfind(">B : +", 0), 0u) << r.Out;
}

TEST(DecodeCliTest, RawInputEndingInsideAFrameIsReportedAfterTheKeys) {
    const std::string bytes = RawBytes(Interleave(ToPcm(KeySequence("7", 0.1, 0.1)), 2));
    // With frames of 4 bytes the tails leave 1 and 3 bytes over. The complete frames before them
    // must still be decoded and the line closed before the error ends the run.
    for (const std::string &tail : {std::string("x"), std::string("xyz")}) {
        const TProcessResult r = Decode({"--channels", "2"}, bytes + tail);
        EXPECT_EQ(r.ExitCode, 1);
        EXPECT_EQ(r.Out.rfind(">7 : ", 0), 0u) << r.Out;
        EXPECT_NE(r.Err.find("ended inside a frame"), std::string::npos) << r.Err;
    }
}

// A decoder at the end of a live pipe: the keys and the closed line must come
// out while the input is still open, not when it ends.
TEST(DecodeCliTest, WritesAsItHappensAtTheEndOfAPipe) {
    int toChild[2];
    int fromChild[2];
    ASSERT_EQ(pipe(toChild), 0);
    ASSERT_EQ(pipe(fromChild), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dup2(toChild[0], 0);
        dup2(fromChild[1], 1);
        // The child must not keep the writing end of its own input, or it would never see the end
        // of that input.
        close(toChild[1]);
        close(fromChild[0]);
        execl(Decoder.c_str(), Decoder.c_str(), static_cast<char *>(nullptr));
        // Reached only if the program could not be started. _exit leaves without running the test
        // process's cleanup a second time in the child.
        _exit(127);
    }
    close(toChild[0]);
    // With this copy closed, only the child holds the writing end, so reading returns 0 once the
    // child has exited.
    close(fromChild[1]);
    // If the decoder dies early, the write below then fails with an error the test can report,
    // instead of killing the test process. It is set after the fork because an ignored signal
    // stays ignored across exec and would change the child's behaviour. It stays set for later
    // tests in this process.
    signal(SIGPIPE, SIG_IGN);
    TSignal s = KeySequence("85", 0.1, 0.1);
    // The line closes 1.088 s after the last key, and while the pipe is open no silence is added
    // at an end, so the pause itself has to be longer than that.
    Append(s, Pause(1.5));
    const std::string bytes = RawBytes(ToPcm(s));
    // The pause alone is 144000 bytes, more than a pipe usually buffers, so this write waits for
    // the decoder to read. The decoder's output up to here is a few characters and cannot fill its
    // own pipe, so neither side blocks the other.
    ASSERT_EQ(write(toChild[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));

    std::string out;
    const std::regex closedLine(">85 : .*\n>");
    // Output may arrive in pieces of any size, so it is collected until the closed line and the
    // mark of the next one are both there.
    while (!std::regex_search(out, closedLine)) {
        pollfd p{fromChild[0], POLLIN, 0};
        // A result of 0 means that nothing came within 20 seconds, which is how output held back
        // until the end of input would show up.
        ASSERT_EQ(poll(&p, 1, 20000), 1) << "no output while the pipe is open: " << out;
        char buffer[256];
        const ssize_t got = read(fromChild[0], buffer, sizeof buffer);
        ASSERT_GT(got, 0) << out;
        out.append(buffer, static_cast<std::size_t>(got));
    }
    // Only now does the decoder see the end of its input. The rest of its output is read before
    // waiting, so that it cannot hang on a full pipe while the test waits for it to exit.
    close(toChild[1]);
    char buffer[256];
    while (read(fromChild[0], buffer, sizeof buffer) > 0) {
    }
    close(fromChild[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(DecodeCliTest, PositionStampFormat) {
    // A block is 1024 samples at 48 kHz, or 21.33 ms. Milliseconds are cut off, not rounded: 47
    // blocks are 1002.67 ms and give .002. 168750 blocks are exactly one hour, and a hundred times
    // that needs a third digit for the hours and more than 32 bits when counted in samples.
    const struct {
        std::int64_t Blocks;
        const char *Text;
    } cases[] = {{0, "+00:00:00.000"},
                 {1, "+00:00:00.021"},
                 {47, "+00:00:01.002"},
                 {168750, "+01:00:00.000"},
                 {168750 * 100, "+100:00:00.000"}};
    for (const auto &c : cases) {
        EXPECT_EQ(FilePositionText(c.Blocks), c.Text);
    }
}

} // namespace
