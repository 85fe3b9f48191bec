// Synthesised test sound at 48000 Hz: DTMF keys and tone pairs with chosen
// amplitudes, twist and frequency offset, pauses, white noise at a given SNR,
// and the cut into 1024-sample blocks.
#pragma once

#include "dsp/Block.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using TSignal = std::vector<double>;            // samples at 48000 Hz, in 16-bit sample units
using TPcm = std::vector<std::int16_t>;         // 16-bit samples
constexpr double SynthRate = 48000.0;           // samples per second of every TSignal
constexpr double BlockSeconds = 1024 / 48000.0; // the length of one block

// How a key's two tones sound.
struct TKeyShape {
    double Amplitude = 8000;    // peak of the low-group tone, in sample units
    double TwistDb = 0;         // level of the high-group tone over the low one, in dB
    double FrequencyOffset = 0; // relative offset of both tones, e.g. 0.015 for +1.5 %
    double Phase = 0;           // starting phase of both tones, in radians
};

// The low and high frequency of a key of "0123456789ABCD*#"; throws for anything else.
std::pair<double, double> KeyFrequencies(char key);
// Number of samples in the given number of seconds, rounded.
std::size_t SamplesIn(double seconds);

// One sine tone: amplitude * sin(2pi hz t + phase).
TSignal Tone(double hz, double amplitude, double seconds, double phase = 0);
// Two tones added.
TSignal TonePair(double lowHz, double highHz, double lowAmplitude, double highAmplitude,
                 double seconds);
// A key's tone pair shaped as given.
TSignal Key(char key, double seconds, const TKeyShape &shape = {});
// Silence.
TSignal Pause(double seconds);
// Each key for toneSeconds followed by pauseSeconds of silence.
TSignal KeySequence(std::string_view keys, double toneSeconds, double pauseSeconds,
                    const TKeyShape &shape = {});
// Every key of "123A456B789C*0#D" for toneSeconds, each after a pause of its own (0.1 s and a
// little more), so that the keys fall on every position within a block; then 0.2 s of silence.
TSignal KeyBursts(double toneSeconds);
// Appends more at the end of signal.
void Append(TSignal &signal, const TSignal &more);
// Adds other to signal sample by sample from the start; signal grows if other is longer.
void Mix(TSignal &signal, const TSignal &other);
// Adds Gaussian white noise of the given RMS, the same for the same seed.
void AddWhiteNoise(TSignal &signal, double rms, std::uint32_t seed);
// The noise RMS that puts the key's tone pair (both tones' power) this many dB above it.
double NoiseRmsForSnr(const TKeyShape &shape, double snrDb);

// Rounded to 16-bit samples, clipped to -32768..32767.
TPcm ToPcm(const TSignal &signal);
// Cut into blocks, the last one padded with zeros.
std::vector<TBlockSamples> ToBlocks(const TPcm &pcm);
// Writes a sound file (channels interleaved) of a libsndfile format, by default 16-bit WAV;
// throws std::runtime_error on failure.
void WriteWav(const std::string &path, const TPcm &samples, int rate, int channels = 1,
              int format = 0x010002);
