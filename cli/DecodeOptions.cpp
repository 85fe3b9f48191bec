// Reads ombrel-decode's options: flags, "--rate N" or "--rate=N", one input.
#include "cli/DecodeOptions.h"

#include "cli/OutputChoice.h"
#include "cli/SoundInput.h"
#include "platform/text/QuotedName.h"

#include <algorithm>
#include <charconv>

namespace {

// A whole decimal number in [low, high], or nullopt.
std::optional<int> ParseCount(const std::string &text, int low, int high) {
    int value = 0;
    const char *end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end || value < low || value > high) {
        return std::nullopt;
    }
    return value;
}

// True when option chooses an output other than the transcript.
bool IsOutputOption(const std::string &option) {
    const auto choices = OutputChoices();
    return std::any_of(choices.begin(), choices.end(),
                       [&](const TOutputChoice &c) { return option == c.Option; });
}

// The options read so far, and what the checks of their combination need to know.
struct TReading {
    TDecodeOptions Options;
    bool InputGiven = false;          // an input was named
    std::vector<std::string> Outputs; // the output options given, each once
};

// Splits "--rate=N" into the option and its value, or takes the value from the next argument
// ("--rate N"). False and an error when a value is missing or given to an option without one.
bool TakeValue(const std::vector<std::string> &args, std::size_t &i, std::string &arg,
               std::optional<std::string> &value, std::string &error) {
    if (const auto eq = arg.find('='); eq != std::string::npos) {
        value = arg.substr(eq + 1);
        arg.resize(eq);
    }
    const bool takesValue = arg == "--rate" || arg == "--channels";
    if (takesValue && !value) {
        if (i + 1 == args.size()) {
            error = "option " + QuotedName(arg) + " needs a number";
            return false;
        }
        value = args[++i];
    }
    // The device is optional: a word after --device that is no option names it.
    if (arg == "--device" && !value && i + 1 < args.size() && args[i + 1].rfind("-", 0) != 0) {
        value = args[++i];
    }
    if (!takesValue && value && arg != "--device") {
        error = "option " + QuotedName(arg) + " takes no value";
        return false;
    }
    return true;
}

// Applies the option arg with its value; false and an error for a bad number or an unknown
// option (given as written, as original).
bool ApplyOption(const std::string &arg, const std::optional<std::string> &value,
                 const std::string &original, TReading &reading, std::string &error) {
    TDecodeOptions &options = reading.Options;
    if (arg == "--rate") {
        const auto rate = ParseCount(*value, MinInputRate, MaxInputRate);
        if (!rate) {
            error = "bad sample rate " + QuotedName(*value) + ": give a whole number of Hz from " +
                    std::to_string(MinInputRate) + " to " + std::to_string(MaxInputRate);
            return false;
        }
        options.Rate = *rate;
        options.RawFormatGiven = true;
    } else if (arg == "--channels") {
        const auto channels = ParseCount(*value, 1, MaxRawChannels);
        if (!channels) {
            error = "bad channel count " + QuotedName(*value) + ": give a whole number from 1 to " +
                    std::to_string(MaxRawChannels);
            return false;
        }
        options.Channels = *channels;
        options.RawFormatGiven = true;
    } else if (IsOutputOption(arg)) {
        if (std::find(reading.Outputs.begin(), reading.Outputs.end(), arg) == reading.Outputs.end())
            reading.Outputs.push_back(arg);
        options.Output = arg;
    } else if (arg == "--agc") {
        options.Agc = true;
    } else if (arg == "--wall-clock") {
        options.WallClock = true;
    } else if (arg == "--strict") {
        options.Strict = true;
    } else if (arg == "--device") {
        options.Live = true;
        options.Device = value.value_or("");
    } else if (arg == "--list-devices") {
        options.ListDevices = true;
    } else if (arg == "--help" || arg == "-h") {
        options.Help = true;
    } else if (arg == "--version") {
        options.Version = true;
    } else {
        error = "unknown option " + QuotedName(original) + " (see --help)";
        return false;
    }
    return true;
}

// An error when the options read cannot go together, or "".
std::string CombinationError(const TReading &reading) {
    const TDecodeOptions &options = reading.Options;
    if (reading.Outputs.size() > 1) {
        // Named in the order the usage lists them.
        std::vector<std::string> given;
        for (const TOutputChoice &choice : OutputChoices()) {
            if (std::find(reading.Outputs.begin(), reading.Outputs.end(), choice.Option) !=
                reading.Outputs.end())
                given.push_back(choice.Option);
        }
        std::string error = given.front();
        for (std::size_t i = 1; i < given.size(); ++i)
            error += (i + 1 == given.size() ? " and " : ", ") + given[i];
        return error + " each replace the transcript: give one of them";
    }
    if (options.ListDevices && (options.Live || reading.InputGiven)) {
        return "--list-devices only lists: give no input and no --device";
    }
    if (options.Live && (reading.InputGiven || options.RawFormatGiven)) {
        return "--device records a capture device: give no input, --rate or --channels";
    }
    if (options.RawFormatGiven && options.Input != "-") {
        return "--rate and --channels describe raw input on standard input; a sound file "
               "carries its own";
    }
    return "";
}

} // namespace

std::optional<TDecodeOptions> ParseDecodeOptions(const std::vector<std::string> &args,
                                                 std::string &error) {
    TReading reading;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        if (optionsEnded || arg == "-" || arg.rfind("-", 0) != 0) {
            if (reading.InputGiven) {
                error = "more than one input given (" + QuotedName(reading.Options.Input) +
                        " and " + QuotedName(arg) + ")";
                return std::nullopt;
            }
            reading.Options.Input = arg;
            reading.InputGiven = true;
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        const std::string original = arg;
        std::optional<std::string> value;
        if (!TakeValue(args, i, arg, value, error) ||
            !ApplyOption(arg, value, original, reading, error))
            return std::nullopt;
    }
    error = CombinationError(reading);
    if (!error.empty())
        return std::nullopt;
    return reading.Options;
}

std::string DecodeUsage() {
    return "Usage: ombrel-decode [options] [FILE|-]\n"
           "       ombrel-decode [options] --device [N|NAME]\n"
           "       ombrel-decode --list-devices\n"
           "Decodes DTMF keys from a sound file (WAV, FLAC, AIFF, OGG and the other formats\n"
           "of libsndfile), from raw signed 16-bit little-endian PCM on standard input\n"
           "(FILE '-' or none) or live from a capture device, and writes the transcript as\n"
           "it happens.\n"
           "\n"
           "Options:\n"
           "  --device [N|NAME]\n"
           "                  record capture device N, or the one whose name is NAME or\n"
           "                  holds it (default device 0, the default input), until SIGINT\n"
           "                  or SIGTERM; keeps listening while the device is away\n"
           "  --list-devices  print the capture devices as 'k : name' and stop\n"
           "  --rate N        sample rate of raw input in Hz (default 48000)\n"
           "  --channels N    interleaved channels of raw input (default 1)\n"
           "  --agc           scale every block automatically (default: fixed scale)\n"
           "  --strict        strict mode: windows every 512 samples, and no keys from\n"
           "                  speech, music, off-pitch tones or bursts under 20 ms\n"
           "  --wall-clock    stamp a file's lines with the local time, not the position\n"
           "  --trace         print one tab-separated line per block instead of the\n"
           "                  transcript: block, peak, detected, written, stamp\n"
           "                  (with --strict one per window: window, start, peak,\n"
           "                  detected, written, stamp)\n"
           "  --measure       print one tab-separated line per key instead of the\n"
           "                  transcript, as soon as the key ends: key, start_ms,\n"
           "                  duration_ms, gap_ms, low_hz, high_hz, low_dev_pct,\n"
           "                  high_dev_pct, low_dbfs, high_dbfs, twist_db (times from\n"
           "                  the start of the input, levels against a full-scale sine)\n"
           "  --json          print one JSON object per line instead of the transcript:\n"
           "                  {\"event\":\"key\",...} for each key once it has ended (with\n"
           "                  the --measure fields the signal gives) and\n"
           "                  {\"event\":\"line\",\"keys\":...,\"time\":...} for each closed line\n"
           "  --help          show this text\n"
           "  --version       show the version\n"
           "\n"
           "Each line of the transcript starts with '>', gathers the keys, and is closed\n"
           "after a pause of about 1.1 s with ' : ' and a stamp: the local date and time\n"
           "(DD.MM.YYYY hh:mm:ss) when reading standard input or a device or with\n"
           "--wall-clock, and otherwise the position in the file where the line was\n"
           "closed (+hh:mm:ss.mmm).\n"
           "Any rate and channel count is mixed to mono and resampled to 48000 Hz.\n";
}
