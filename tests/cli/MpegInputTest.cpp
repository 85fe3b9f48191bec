// MPEG audio in ombrel-decode: an MP3 file decodes, whatever its name, a file
// named .mp3 that holds another format is read as that format, and a file taken
// for MPEG that holds none is one line on standard error, without the MPEG
// library's own notes.
#include "tests/support/DtmfSynth.h"
#include "tests/support/ProcessRun.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <fstream>
#include <regex>
#include <string>

namespace {

const std::string Decoder = OMBREL_DECODE;

// Writes the samples as an MP3 file (libsndfile encodes with LAME).
void WriteMp3(const std::string &path, const TPcm &pcm) {
    SF_INFO info{};
    info.samplerate = 48000;
    info.channels = 1;
    info.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
    SNDFILE *file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    sf_write_short(file, pcm.data(), static_cast<sf_count_t>(pcm.size()));
    sf_close(file);
}

std::string Bytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

void Write(const std::string &path, const std::string &bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(MpegInput, AnMp3DecodesWhateverItsNameAndAnotherFormatNamedMp3IsReadAsThatFormat) {
    const TTempDir dir;
    const TPcm pcm = ToPcm(KeySequence("159#", 0.1, 0.1));
    WriteMp3(dir.File("keys.mp3"), pcm);
    Write(dir.File("keys.bin"), Bytes(dir.File("keys.mp3")));
    WriteWav(dir.File("wave.mp3"), pcm, 48000);
    for (const char *name : {"keys.mp3", "keys.bin", "wave.mp3"}) {
        const TProcessResult r = RunProcess({Decoder, dir.File(name)});
        EXPECT_EQ(r.ExitCode, 0) << name << ": " << r.Err;
        EXPECT_TRUE(std::regex_match(r.Out, std::regex(R"(>159# : \+00:00:0\d\.\d{3}\n>\n)")))
            << name << ": " << r.Out;
        EXPECT_EQ(r.Err, "") << name;
    }
}

TEST(MpegInput, AFileTakenForMpegThatHoldsNoneIsOneLine) {
    const TTempDir dir;
    std::string noise;
    for (int i = 0; i < 3000; ++i)
        noise += static_cast<char>((i * 7919) % 251);
    const std::string id3 = std::string("ID3\x03\0\0\0\0\0\x10", 10) + std::string(16, '\0');
    const struct {
        std::string Name;
        std::string Bytes;
    } cases[] = {
        {"frame.wav", std::string("\xFF\xFB\x90\x64", 4) + noise}, // a frame header, then noise
        {"tagged.mp3", id3 + noise},                               // a tag, then noise
        {"noise.mp3", noise},                                      // the name alone
        {"short.MP3", "hello"},
    };
    for (const auto &c : cases) {
        Write(dir.File(c.Name), c.Bytes);
        const TProcessResult r = RunProcess({Decoder, dir.File(c.Name)});
        EXPECT_EQ(r.ExitCode, 1) << c.Name;
        EXPECT_EQ(r.Err, "ombrel-decode: cannot read " + dir.File(c.Name) +
                             ": it is not MPEG audio (no MPEG frame in it could be read)\n");
    }
}

} // namespace
