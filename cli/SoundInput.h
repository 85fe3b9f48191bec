// Sound for the engine from a file or a raw stream: read, mixed to mono (or
// one channel taken, or each kept apart), converted to 48000 Hz and rounded to
// 16-bit samples.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

constexpr int MinInputRate = 1000;    // the lowest sample rate taken, in Hz
constexpr int MaxInputRate = 1000000; // the highest sample rate taken, in Hz
constexpr int MaxRawChannels = 256;   // the most channels of raw input

// A problem with the input, worded for the user; what was read before it is still valid.
class TInputError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Which of the source's channels are handed out.
struct TChannelChoice {
    bool Each = false; // every channel, each a stream of its own
    int Only = 0;      // that channel alone, from 1; 0 (and not Each): all mixed to mono
};

class TSoundInput {
  public:
    virtual ~TSoundInput();
    // A sound file of any format libsndfile reads; throws TInputError when it cannot be used or
    // has not the channel chosen.
    static std::unique_ptr<TSoundInput> OpenFile(const std::string &path,
                                                 TChannelChoice choice = {});
    // Raw signed 16-bit little-endian PCM with interleaved channels from a file descriptor.
    static std::unique_ptr<TSoundInput> OpenRaw(int fd, int rate, int channels,
                                                TChannelChoice choice = {});

    // The streams handed out: the source's channels with TChannelChoice::Each, else 1.
    int Streams() const;
    // Up to frames frames at 48000 Hz, each a sample of every stream in turn; fewer only at the
    // end; throws TInputError on a read error.
    std::size_t Read(std::int16_t *samples, std::size_t frames);
    // A problem found after the last sample was read (such as a truncated file), or "".
    virtual std::string ProblemAtEnd() const { return ""; }

  protected:
    explicit TSoundInput(TChannelChoice choice);
    // Frames of the source's own rate and channels, in 16-bit units; 0 at the end; may throw.
    virtual std::size_t ReadFrames(double *interleaved, std::size_t frames) = 0;
    // A normalised sample (full scale 1.0) in 16-bit units, clipped to full scale as a 16-bit
    // file would hold it; NaN reads as silence, so nothing that is not finite goes on.
    static double SampleUnits(double normalised);
    // Prepares the mixing and resampling for the source's format; throws TInputError when the
    // format is not taken or the chosen channel is not there.
    void SetFormat(int rate, int channels);

  private:
    struct TConverter;
    TChannelChoice Choice;                 // the channels handed out
    std::unique_ptr<TConverter> Converter; // mono mixing and the resampler
};
