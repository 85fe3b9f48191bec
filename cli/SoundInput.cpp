// libsndfile reads the files, raw input is read by hand (it may be a pipe),
// and libsoxr resamples anything that is not already 48000 Hz.
#include "cli/SoundInput.h"

#include "cli/MpegInput.h"
#include "dsp/Block.h"
#include "platform/text/QuotedName.h"

#include <fcntl.h>
#include <sndfile.h>
#include <soxr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <mutex>
#include <sstream>
#include <vector>

namespace {

constexpr std::size_t ChunkFrames = 4096;

double Clip(double v) { return std::isnan(v) ? 0.0 : std::clamp(v, -32768.0, 32767.0); }

// Clipped before rounding, as the resampler may overshoot full scale a little.
std::int16_t RoundToSample(double v) { return static_cast<std::int16_t>(std::lround(Clip(v))); }

// libsndfile keeps the error of a failed open in one global, for every thread.
std::mutex Opening;

// "1 channel", "2 channels".
std::string Counted(unsigned long long n, const std::string &noun) {
    return std::to_string(n) + " " + noun + (n == 1 ? "" : "s");
}

// The end of input that falls inside a frame, the same words for files and raw streams.
std::string EndedInsideAFrame(const std::string &what, unsigned long long leftover,
                              unsigned long long frameBytes) {
    return what + " ended inside a frame: " + Counted(leftover, "byte") +
           " left over (frames are " + Counted(frameBytes, "byte") + ")";
}

// Placeholder lengths at or above this are written by writers that stream to a pipe.
constexpr unsigned long long PlaceholderBytes = 0x7FFF0000ull;

// Samples stored one by one, so that the sound data is a whole number of frames;
// compressed data comes in blocks whose last one may be short.
bool Uncompressed(int format) {
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_PCM_16:
    case SF_FORMAT_PCM_24:
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT:
    case SF_FORMAT_DOUBLE:
    case SF_FORMAT_ULAW:
    case SF_FORMAT_ALAW:
        return true;
    default:
        return false;
    }
}

// What libsndfile's log says about the sound data: its length as the header gives
// it ("data : N"), what the file holds when that is less ("(should be M)"), and,
// for uncompressed data, the bytes of a frame ("Block Align : B"); 0 where unknown.
struct TDataChunkNote {
    unsigned long long Promised = 0;   // bytes the header promises
    unsigned long long Present = 0;    // bytes the file holds, as far as libsndfile knows
    unsigned long long FrameBytes = 0; // bytes of one frame

    TDataChunkNote() = default;
    TDataChunkNote(SNDFILE *file, int format) {
        char log[16384] = {};
        sf_command(file, SFC_GET_LOG_INFO, log, sizeof log);
        std::istringstream lines(log);
        std::string line;
        while (std::getline(lines, line)) {
            unsigned long long first = 0;
            unsigned long long second = 0;
            char chunk[8] = {};
            const int got =
                std::sscanf(line.c_str(), " %7s : %llu (should be %llu)", chunk, &first, &second);
            const bool isData = std::strcmp(chunk, "data") == 0 || std::strcmp(chunk, "SSND") == 0;
            if (got >= 2 && isData && Promised == 0) {
                Promised = first;
                Present = got == 3 ? second : first;
            }
            std::sscanf(line.c_str(), " Block Align : %llu", &FrameBytes);
        }
        if (!Uncompressed(format)) {
            FrameBytes = 0;
        }
    }

    // The header's length is a streaming writer's placeholder, not a promise.
    bool Placeholder() const { return Promised >= PlaceholderBytes; }
};

class TFileInput : public TSoundInput {
  public:
    TFileInput(const std::string &path, TChannelChoice choice) : TSoundInput(choice), Path(path) {
        SF_INFO info{};
        std::string openError;
        {
            const std::lock_guard lock(Opening);
            // libsndfile reads standard input for "-"; here that is a file of that name.
            File.reset(sf_open(path == "-" ? "./-" : path.c_str(), SFM_READ, &info));
            if (File == nullptr)
                openError = sf_strerror(nullptr);
        }
        if (File == nullptr) {
            throw TInputError("cannot read " + QuotedName(path) + ": " + openError);
        }
        Info = info;
        Data = TDataChunkNote(File.get(), info.format);
        try {
            SetFormat(info.samplerate, info.channels);
        } catch (const TInputError &error) {
            throw TInputError(QuotedName(path) + ": " + error.what());
        }
    }

    // Checked on every path, as a pipe or FIFO hides the file's length from libsndfile.
    std::string ProblemAtEnd() const override {
        const std::string where = QuotedName(Path) + ": ";
        if (!Data.Placeholder() && Data.Present < Data.Promised) {
            return where + "the file is truncated: its header promises " +
                   std::to_string(Data.Promised) + " bytes of sound, but only " +
                   std::to_string(Data.Present) + " are there";
        }
        if (!Data.Placeholder() && FramesRead < Info.frames) {
            return where + "the file is truncated: it ended after " + std::to_string(FramesRead) +
                   " of the " + std::to_string(Info.frames) + " frames its header promises";
        }
        if (!Data.Placeholder() && Data.FrameBytes > 0 && Data.Present % Data.FrameBytes != 0) {
            return where +
                   EndedInsideAFrame("the sound", Data.Present % Data.FrameBytes, Data.FrameBytes);
        }
        return "";
    }

  protected:
    std::size_t ReadFrames(double *interleaved, std::size_t frames) override {
        if (!Pending.empty()) {
            throw TInputError(Pending);
        }
        SNDFILE *file = File.get();
        const sf_count_t got = sf_readf_double(file, interleaved, static_cast<sf_count_t>(frames));
        if (got < 0 || (got == 0 && sf_error(file) != SF_ERR_NO_ERROR)) {
            throw TInputError("error reading " + QuotedName(Path) + ": " + sf_strerror(file));
        }
        if (got == 0 && FramesRead == 0 && Info.frames > 0) {
            throw TInputError("error reading " + QuotedName(Path) + ": no sound could be read");
        }
        FramesRead += got;
        for (sf_count_t i = 0; i < got * Info.channels; ++i) {
            interleaved[i] = SampleUnits(interleaved[i]);
        }
        if (got < static_cast<sf_count_t>(frames) && sf_error(file) != SF_ERR_NO_ERROR) {
            Pending = "error reading " + QuotedName(Path) + ": " + sf_strerror(file);
        }
        return static_cast<std::size_t>(got);
    }

  private:
    using TFileHandle = std::unique_ptr<SNDFILE, decltype(&sf_close)>; // closed on every way out

    std::string Path;                     // as the user gave it
    TFileHandle File{nullptr, &sf_close}; // the open file
    SF_INFO Info{};                       // its format and length
    TDataChunkNote Data;                  // the sound data's length as the header gives it
    sf_count_t FramesRead = 0;            // frames read so far
    std::string Pending;                  // a read error to raise on the next read
};

class TRawInput : public TSoundInput {
  public:
    TRawInput(int fd, int rate, int channels, TChannelChoice choice)
        : TSoundInput(choice), Fd(fd), Channels(channels) {
        try {
            SetFormat(rate, channels);
        } catch (const TInputError &error) {
            throw TInputError(std::string("standard input: ") + error.what());
        }
    }

    std::string ProblemAtEnd() const override {
        if (Leftover.empty()) {
            return "";
        }
        return EndedInsideAFrame("the raw input", Leftover.size(), 2 * Channels);
    }

  protected:
    std::size_t ReadFrames(double *interleaved, std::size_t frames) override {
        const std::size_t frameBytes = 2 * static_cast<std::size_t>(Channels);
        std::vector<unsigned char> bytes(Leftover);
        bytes.resize(frames * frameBytes);
        std::size_t have = Leftover.size();
        // One read at a time: on a pipe, decode what has come instead of waiting for a full chunk.
        while (have < frameBytes) {
            const ssize_t got = ::read(Fd, bytes.data() + have, bytes.size() - have);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got < 0) {
                throw TInputError(std::string("error reading standard input: ") +
                                  std::strerror(errno));
            }
            if (got == 0) {
                Leftover.assign(bytes.begin(), bytes.begin() + have);
                return 0;
            }
            have += static_cast<std::size_t>(got);
        }
        const std::size_t whole = have / frameBytes;
        for (std::size_t i = 0; i < whole * Channels; ++i) {
            const auto value = static_cast<std::uint16_t>(
                bytes[2 * i] | (static_cast<unsigned>(bytes[2 * i + 1]) << 8));
            interleaved[i] = static_cast<std::int16_t>(value);
        }
        Leftover.assign(bytes.begin() + whole * frameBytes, bytes.begin() + have);
        return whole;
    }

  private:
    int Fd;
    int Channels;
    std::vector<unsigned char> Leftover; // bytes of a frame not yet complete
};

} // namespace

// Mixes frames to mono or picks the channels chosen and, when the rate is not 48000 Hz,
// resamples with libsoxr, every stream alike.
struct TSoundInput::TConverter {
    int Rate = 48000;
    int Channels = 1;
    TChannelChoice Choice;
    std::size_t Streams = 1; // samples of a frame handed out
    soxr_t Resampler = nullptr;
    std::vector<double> Frames; // interleaved frames as read
    std::vector<double> Picked; // mixed or picked, at the source rate
    std::vector<double> Output; // at 48000 Hz, not yet handed out
    std::size_t OutputNext = 0; // first sample of Output not yet handed out
    bool SourceEnded = false;   // the source has no more frames
    bool Drained = false;       // nothing more will come out
    std::string Error;          // a read error to report once what came before is out

    // Reads the next chunk of frames and converts it into Output.
    void Refill(TSoundInput &source);

    // Mixes or picks the frames just read into Picked.
    void Pick(std::size_t frames);

    TConverter(int rate, int channels, TChannelChoice choice)
        : Rate(rate), Channels(channels), Choice(choice),
          Streams(choice.Each ? static_cast<std::size_t>(channels) : 1) {
        if (rate != static_cast<int>(BlockRate)) {
            soxr_error_t error = nullptr;
            const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT64_I, SOXR_FLOAT64_I);
            const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
            Resampler = soxr_create(rate, BlockRate, static_cast<unsigned>(Streams), &error, &io,
                                    &quality, nullptr);
            if (error != nullptr) {
                throw TInputError(std::string("cannot resample from ") + std::to_string(rate) +
                                  " Hz: " + error);
            }
        }
    }
    ~TConverter() { soxr_delete(Resampler); }
    TConverter(const TConverter &) = delete;
    TConverter &operator=(const TConverter &) = delete;
};

namespace {

// Whether libsndfile takes the file for a format it knows by the content alone (its name
// hidden from it), or fails on it for another reason than not knowing the format.
bool KnownByContent(const std::string &path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return true; // the open by name says why
    SF_INFO info{};
    int error = SF_ERR_NO_ERROR;
    {
        const std::lock_guard lock(Opening);
        if (SNDFILE *file = sf_open_fd(fd, SFM_READ, &info, SF_FALSE))
            sf_close(file);
        else
            error = sf_error(nullptr);
    }
    close(fd);
    return error != SF_ERR_UNRECOGNISED_FORMAT;
}

} // namespace

// libsndfile hands a file to its MPEG decoder when the file starts like MPEG audio or, with no
// header it knows, when its name ends in .mp1, .mp2 or .mp3; that decoder's library writes notes
// on standard error that nothing can turn off. Such files are read with that library directly.
std::unique_ptr<TSoundInput> TSoundInput::OpenFile(const std::string &path, TChannelChoice choice) {
    const TMpegGuess guess = GuessMpeg(path);
    if (guess == TMpegGuess::ByContent || (guess == TMpegGuess::ByName && !KnownByContent(path)))
        return OpenMpegFile(path, choice);
    return std::make_unique<TFileInput>(path, choice);
}

double TSoundInput::SampleUnits(double normalised) { return Clip(normalised * 32768.0); }

std::unique_ptr<TSoundInput> TSoundInput::OpenRaw(int fd, int rate, int channels,
                                                  TChannelChoice choice) {
    return std::make_unique<TRawInput>(fd, rate, channels, choice);
}

void TSoundInput::SetFormat(int rate, int channels) {
    if (rate < MinInputRate || rate > MaxInputRate || channels <= 0) {
        throw TInputError("unsupported format: " + std::to_string(rate) + " Hz, " +
                          Counted(static_cast<unsigned long long>(channels), "channel") +
                          " (rates from " + std::to_string(MinInputRate) + " to " +
                          std::to_string(MaxInputRate) + " Hz are taken)");
    }
    if (Choice.Only > channels) {
        throw TInputError("no channel " + std::to_string(Choice.Only) + ": the sound has " +
                          Counted(static_cast<unsigned long long>(channels), "channel"));
    }
    Converter = std::make_unique<TConverter>(rate, channels, Choice);
}

TSoundInput::TSoundInput(TChannelChoice choice) : Choice(choice) {}

TSoundInput::~TSoundInput() = default;

int TSoundInput::Streams() const { return static_cast<int>(Converter->Streams); }

std::size_t TSoundInput::Read(std::int16_t *samples, std::size_t frames) {
    TConverter &c = *Converter;
    if (!c.Error.empty()) {
        throw TInputError(c.Error);
    }
    const std::size_t count = frames * c.Streams;
    std::size_t done = 0;
    while (done < count) {
        if (c.OutputNext < c.Output.size()) {
            const std::size_t n = std::min(count - done, c.Output.size() - c.OutputNext);
            for (std::size_t i = 0; i < n; ++i) {
                samples[done + i] = RoundToSample(c.Output[c.OutputNext + i]);
            }
            done += n;
            c.OutputNext += n;
            continue;
        }
        if (c.Drained) {
            break;
        }
        try {
            c.Refill(*this);
        } catch (const TInputError &error) {
            if (done == 0) {
                throw;
            }
            c.Error = error.what(); // hand out what came before it first
            break;
        }
    }
    return done / c.Streams;
}

void TSoundInput::TConverter::Pick(std::size_t frames) {
    Picked.resize(frames * Streams);
    if (Choice.Each) {
        std::copy_n(Frames.begin(), frames * Streams, Picked.begin());
        return;
    }
    if (Choice.Only > 0) {
        for (std::size_t f = 0; f < frames; ++f)
            Picked[f] = Frames[f * Channels + (Choice.Only - 1)];
        return;
    }
    for (std::size_t f = 0; f < frames; ++f) {
        double sum = 0;
        for (int ch = 0; ch < Channels; ++ch) {
            sum += Frames[f * Channels + ch];
        }
        Picked[f] = Channels == 1 ? sum : sum / Channels;
    }
}

void TSoundInput::TConverter::Refill(TSoundInput &source) {
    Output.clear();
    OutputNext = 0;
    if (!SourceEnded) {
        Frames.resize(ChunkFrames * Channels);
        const std::size_t frames = source.ReadFrames(Frames.data(), ChunkFrames);
        SourceEnded = frames == 0;
        Pick(frames);
        if (Resampler == nullptr) {
            Output.swap(Picked);
            Drained = SourceEnded;
            return;
        }
    }
    // Without more input, a null input makes the resampler flush what it still holds.
    // Lengths in frames; the buffers hold Streams samples a frame.
    const double *in = SourceEnded ? nullptr : Picked.data();
    const std::size_t inLength = SourceEnded ? 0 : Picked.size() / Streams;
    std::size_t consumed = 0;
    do {
        const std::size_t room =
            2 * ChunkFrames * static_cast<std::size_t>(std::ceil(BlockRate / Rate)) + 1024;
        const std::size_t made0 = Output.size() / Streams;
        Output.resize((made0 + room) * Streams);
        std::size_t used = 0;
        std::size_t made = 0;
        if (const soxr_error_t error = soxr_process(
                Resampler, in == nullptr ? nullptr : in + consumed * Streams, inLength - consumed,
                &used, Output.data() + made0 * Streams, room, &made)) {
            throw TInputError(std::string("resampling failed: ") + error);
        }
        Output.resize((made0 + made) * Streams);
        consumed += used;
        if (SourceEnded && made == 0) {
            Drained = true;
            return;
        }
        if (SourceEnded) {
            return;
        }
    } while (consumed < inLength);
}
