// MPEG audio through libmpg123 with its printouts off; the format is fixed at
// the first frame, decoded to 32-bit floats.
#include "cli/MpegInput.h"

#include "platform/text/QuotedName.h"

#include <fcntl.h>
#include <mpg123.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <vector>

namespace {

// An MPEG audio frame header's first two bytes: the sync bits and a layer.
bool FrameSync(unsigned char first, unsigned char second) {
    return first == 0xFF && (second & 0xE0) == 0xE0 && (second & 0x06) != 0;
}

// The name ends in .mp1, .mp2 or .mp3, in any case.
bool MpegName(const std::string &path) {
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || path.size() - dot != 4)
        return false;
    std::string extension = path.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == "mp1" || extension == "mp2" || extension == "mp3";
}

class TMpegInput : public TSoundInput {
  public:
    TMpegInput(const std::string &path, TChannelChoice choice) : TSoundInput(choice), Path(path) {
        const std::string where = "cannot read " + QuotedName(path) + ": ";
        File.Fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (File.Fd < 0)
            throw TInputError(where + std::strerror(errno));
        int error = MPG123_OK;
        Decoder.reset(mpg123_new(nullptr, &error));
        mpg123_handle *decoder = Decoder.get();
        if (decoder == nullptr)
            throw TInputError(where + mpg123_plain_strerror(error));
        mpg123_param(decoder, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
        // Every rate and channel count the library knows, as floats.
        mpg123_format_none(decoder);
        const long *rates = nullptr;
        std::size_t count = 0;
        mpg123_rates(&rates, &count);
        for (std::size_t i = 0; i < count; ++i)
            mpg123_format(decoder, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
        long rate = 0;
        int encoding = 0;
        if (mpg123_open_fd(decoder, File.Fd) != MPG123_OK ||
            mpg123_getformat(decoder, &rate, &Channels, &encoding) != MPG123_OK)
            throw TInputError(where + "it is not MPEG audio (no MPEG frame in it could be read)");
        // The first frame's format holds for the whole file.
        mpg123_format_none(decoder);
        mpg123_format(decoder, rate, Channels, encoding);
        SetFormat(static_cast<int>(rate), Channels);
    }

  protected:
    std::size_t ReadFrames(double *interleaved, std::size_t frames) override {
        Samples.resize(frames * static_cast<std::size_t>(Channels));
        for (;;) {
            std::size_t bytes = 0;
            const int result =
                mpg123_read(Decoder.get(), reinterpret_cast<unsigned char *>(Samples.data()),
                            Samples.size() * sizeof(float), &bytes);
            if (result != MPG123_OK && result != MPG123_DONE && result != MPG123_NEW_FORMAT)
                throw TInputError("error reading " + QuotedName(Path) + ": " +
                                  mpg123_strerror(Decoder.get()));
            const std::size_t got = bytes / sizeof(float);
            for (std::size_t i = 0; i < got; ++i)
                interleaved[i] = SampleUnits(Samples[i]);
            if (got > 0 || result == MPG123_DONE)
                return got / static_cast<std::size_t>(Channels);
        }
    }

  private:
    struct TFile {
        int Fd = -1;
        ~TFile() {
            if (Fd >= 0)
                close(Fd);
        }
    };
    static void Delete(mpg123_handle *decoder) {
        mpg123_close(decoder);
        mpg123_delete(decoder);
    }

    std::string Path; // as the user gave it
    TFile File;       // the open file; closed after the decoder, also when the constructor throws
    std::unique_ptr<mpg123_handle, decltype(&Delete)> Decoder{nullptr, &Delete}; // reads File
    int Channels = 1;                                                            // of every frame
    std::vector<float> Samples; // one read's interleaved samples
};

} // namespace

TMpegGuess GuessMpeg(const std::string &path) {
    struct stat st = {};
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return TMpegGuess::No;
    std::array<unsigned char, 10> head{};
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return TMpegGuess::No;
    ssize_t got = pread(fd, head.data(), head.size(), 0);
    off_t at = 0;
    // An ID3v2 tag: its size in four bytes of seven bits, after the ten of its header.
    if (got == 10 && std::memcmp(head.data(), "ID3", 3) == 0) {
        at = 10 + (head[6] << 21 | head[7] << 14 | head[8] << 7 | head[9]);
        got = pread(fd, head.data(), 2, at);
    }
    close(fd);
    if (got >= 2 && FrameSync(head[0], head[1]))
        return TMpegGuess::ByContent;
    return MpegName(path) ? TMpegGuess::ByName : TMpegGuess::No;
}

std::unique_ptr<TSoundInput> OpenMpegFile(const std::string &path, TChannelChoice choice) {
    return std::make_unique<TMpegInput>(path, choice);
}
