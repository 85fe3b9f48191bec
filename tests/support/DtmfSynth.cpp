// Test sound made from sines and seeded noise, so every run hears the same.
#include "tests/support/DtmfSynth.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <stdexcept>

namespace {} // namespace

// Row and column of the keypad give the two tones: '6' is in row 1, column 2, so 770 and 1477 Hz.
// Letters must be upper case; any other character throws.
std::pair<double, double> KeyFrequencies(char key) {
    static const std::string_view rows[4] = {"123A", "456B", "789C", "*0#D"};
    static const double low[4] = {697, 770, 852, 941};
    static const double high[4] = {1209, 1336, 1477, 1633};
    for (int r = 0; r < 4; ++r) {
        const auto c = rows[r].find(key);
        if (key != '\0' && c != std::string_view::npos) {
            return {low[r], high[c]};
        }
    }
    throw std::invalid_argument(std::string("not a DTMF key: ") + key);
}

std::size_t SamplesIn(double seconds) {
    // Rounds to the nearest sample, so a product that falls just below a whole number doesn't lose
    // one. The time must not be negative, as the unsigned result would become huge.
    return static_cast<std::size_t>(std::lround(seconds * SynthRate));
}

// The angle is worked out from the sample index and not summed up step by step, so rounding errors
// don't build up over a long tone. The amplitude is the peak value.
TSignal Tone(double hz, double amplitude, double seconds, double phase) {
    TSignal s(SamplesIn(seconds));
    for (std::size_t i = 0; i < s.size(); ++i) {
        s[i] = amplitude * std::sin(TwoPi * hz * static_cast<double>(i) / SynthRate + phase);
    }
    return s;
}

TSignal TonePair(double lowHz, double highHz, double lowAmplitude, double highAmplitude,
                 double seconds) {
    TSignal s = Tone(lowHz, lowAmplitude, seconds);
    Mix(s, Tone(highHz, highAmplitude, seconds));
    return s;
}

TSignal Key(char key, double seconds, const TKeyShape &shape) {
    const auto [low, high] = KeyFrequencies(key);
    // The offset is a fraction that shifts both tones alike: 0.01 turns 697 Hz into 703.97.
    const double factor = 1.0 + shape.FrequencyOffset;
    // Twist raises the high tone against the low one, which keeps the plain amplitude; 6 dB makes
    // it about twice as large.
    const double highAmplitude = shape.Amplitude * std::pow(10.0, shape.TwistDb / 20.0);
    TSignal s = Tone(low * factor, shape.Amplitude, seconds, shape.Phase);
    Mix(s, Tone(high * factor, highAmplitude, seconds, shape.Phase));
    return s;
}

TSignal Pause(double seconds) { return TSignal(SamplesIn(seconds), 0.0); }

// A pause follows the last key too: three keys of 50 ms with 50 ms pauses last 300 ms.
TSignal KeySequence(std::string_view keys, double toneSeconds, double pauseSeconds,
                    const TKeyShape &shape) {
    TSignal s;
    for (const char key : keys) {
        Append(s, Key(key, toneSeconds, shape));
        Append(s, Pause(pauseSeconds));
    }
    return s;
}

TSignal KeyBursts(double toneSeconds) {
    const std::string_view keys = "123A456B789C*0#D";
    TSignal s;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        Append(s, Pause(0.1 + 0.0007 * static_cast<double>(i * 7 % 16)));
        Append(s, Key(keys[i], toneSeconds));
    }
    Append(s, Pause(0.2));
    return s;
}

// The two must be different signals, as a vector can't insert a range of itself.
void Append(TSignal &signal, const TSignal &more) {
    signal.insert(signal.end(), more.begin(), more.end());
}

void Mix(TSignal &signal, const TSignal &other) {
    // The longer signal sets the length; the shorter one counts as silence past its end.
    if (other.size() > signal.size()) {
        signal.resize(other.size(), 0.0);
    }
    for (std::size_t i = 0; i < other.size(); ++i) {
        signal[i] += other[i];
    }
}

void AddWhiteNoise(TSignal &signal, double rms, std::uint32_t seed) {
    std::mt19937 generator(seed);
    std::normal_distribution<double> noise(0.0, rms);
    for (double &v : signal) {
        v += noise(generator);
    }
}

// A sine of peak A has the power A * A / 2. With amplitude 1000 and no twist the pair has 1000000;
// at 20 dB that is divided by 100, which gives a noise rms of 100.
double NoiseRmsForSnr(const TKeyShape &shape, double snrDb) {
    const double high = shape.Amplitude * std::pow(10.0, shape.TwistDb / 20.0);
    const double power = (shape.Amplitude * shape.Amplitude + high * high) / 2.0;
    return std::sqrt(power / std::pow(10.0, snrDb / 10.0));
}

TPcm ToPcm(const TSignal &signal) {
    TPcm pcm(signal.size());
    for (std::size_t i = 0; i < signal.size(); ++i) {
        // Limits after rounding, so 40000 becomes 32767 instead of wrapping to a negative sample.
        pcm[i] = static_cast<std::int16_t>(std::clamp(std::lround(signal[i]), -32768L, 32767L));
    }
    return pcm;
}

std::vector<TBlockSamples> ToBlocks(const TPcm &pcm) {
    // Rounds up, so one sample more than a full block makes a second block; no samples make none.
    std::vector<TBlockSamples> blocks((pcm.size() + BlockSamples - 1) / BlockSamples);
    for (std::size_t i = 0; i < pcm.size(); ++i) {
        blocks[i / BlockSamples][i % BlockSamples] = pcm[i];
    }
    return blocks;
}

void WriteWav(const std::string &path, const TPcm &samples, int rate, int channels, int format) {
    static_assert((SF_FORMAT_WAV | SF_FORMAT_PCM_16) == 0x010002);
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE *file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr) {
        throw std::runtime_error("cannot write " + path + ": " + sf_strerror(nullptr));
    }
    // Samples are interleaved and counted in whole frames: five samples in two channels write two
    // frames and leave the last sample out.
    const auto frames = static_cast<sf_count_t>(samples.size() / channels);
    const sf_count_t written = sf_writef_short(file, samples.data(), frames);
    sf_close(file);
    // Checked after the close, so the file is released even when this throws.
    if (written != frames) {
        throw std::runtime_error("short write to " + path);
    }
}
