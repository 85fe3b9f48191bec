// Reads ombrel-decode's options: flags, "--rate N" or "--rate=N", and the inputs.
#include "cli/DecodeOptions.h"

#include "cli/OutputChoice.h"
#include "cli/SoundInput.h"
#include "platform/text/QuotedName.h"

#include <algorithm>
#include <charconv>

namespace {

// A whole decimal number in [low, high], or nullopt.
std::optional<int> ParseCount(const std::string &text, int low, int high) {
    // from_chars skips no blanks and takes no leading plus sign, and it reports a number too large
    // for int through ec. Requiring ptr to reach the end refuses trailing text: "48k" parses as 48
    // but stops before the k, so it gives nullopt.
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
    std::vector<std::string> Outputs; // the output options given, each once
};

constexpr int MaxJobs = 4096;     // the most inputs decoded at a time
constexpr int MaxChannel = 65535; // the highest channel a file may have

// An option whose value is a whole number in a range.
struct TCountOption {
    const char *Name;                     // e.g. "--rate"
    const char *What;                     // what the number is, for the error
    const char *Unit;                     // " of Hz", or ""
    int Low, High;                        // the range taken
    void (*Set)(TDecodeOptions &, int n); // stores it
};

const TCountOption CountOptions[] = {
    {"--rate", "sample rate", " of Hz", MinInputRate, MaxInputRate,
     [](TDecodeOptions &o, int n) {
         o.Rate = n;
         o.RawFormatGiven = true;
     }},
    {"--channels", "channel count", "", 1, MaxRawChannels,
     [](TDecodeOptions &o, int n) {
         o.Channels = n;
         o.RawFormatGiven = true;
     }},
    {"--jobs", "number of jobs", "", 1, MaxJobs, [](TDecodeOptions &o, int n) { o.Jobs = n; }},
    {"--channel", "channel", "", 1, MaxChannel,
     [](TDecodeOptions &o, int n) { o.Channel.Only = n; }},
};

// The count option called name, or nullptr.
const TCountOption *CountOption(const std::string &name) {
    for (const TCountOption &option : CountOptions) {
        if (name == option.Name)
            return &option;
    }
    return nullptr;
}

// Splits "--rate=N" into the option and its value, or takes the value from the next argument
// ("--rate N"). False and an error when a value is missing or given to an option without one.
bool TakeValue(const std::vector<std::string> &args, std::size_t &i, std::string &arg,
               std::optional<std::string> &value, std::string &error) {
    if (const auto eq = arg.find('='); eq != std::string::npos) {
        value = arg.substr(eq + 1);
        arg.resize(eq);
    }
    const char *needs = CountOption(arg) ? "a number" : arg == "--files-from" ? "a file" : nullptr;
    const bool takesValue = needs != nullptr;
    if (takesValue && !value) {
        if (i + 1 == args.size()) {
            error = "option " + QuotedName(arg) + " needs " + needs;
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
    if (const TCountOption *count = CountOption(arg)) {
        const auto n = ParseCount(*value, count->Low, count->High);
        if (!n) {
            error = std::string("bad ") + count->What + " " + QuotedName(*value) +
                    ": give a whole number" + count->Unit + " from " + std::to_string(count->Low) +
                    " to " + std::to_string(count->High);
            return false;
        }
        count->Set(options, *n);
    } else if (arg == "--each-channel") {
        options.Channel.Each = true;
    } else if (arg == "--files-from") {
        if (value->empty()) {
            error = "option --files-from needs a file";
            return false;
        }
        options.FilesFrom = *value;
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

// An error when the inputs named cannot go together, or "".
std::string InputsError(const TDecodeOptions &options) {
    const bool listed = !options.FilesFrom.empty();
    const auto fromStandardInput = std::count(options.Inputs.begin(), options.Inputs.end(), "-");
    if (fromStandardInput > 1) {
        return "standard input ('-') can be read only once";
    }
    if (fromStandardInput > 0 && options.FilesFrom == "-") {
        return "standard input cannot hold both the list of --files-from and sound ('-')";
    }
    const bool rawInput = fromStandardInput > 0 || (options.Inputs.empty() && !listed);
    if (options.RawFormatGiven && !rawInput) {
        return "--rate and --channels describe raw input on standard input; a sound file "
               "carries its own";
    }
    return "";
}

// An error when the options read cannot go together, or "".
std::string CombinationError(const TReading &reading) {
    const TDecodeOptions &options = reading.Options;
    const bool inputGiven = !options.Inputs.empty() || !options.FilesFrom.empty();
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
    if (options.Channel.Each && options.Channel.Only > 0) {
        return "--each-channel and --channel each choose the channels: give one of them";
    }
    if (options.ListDevices && (options.Live || inputGiven)) {
        return "--list-devices only lists: give no input and no --device";
    }
    if (options.Live && (inputGiven || options.RawFormatGiven)) {
        return "--device records a capture device: give no input, --files-from, --rate or "
               "--channels";
    }
    if (options.Live && (options.Channel.Each || options.Channel.Only > 0)) {
        return "--device records one channel: give no --each-channel or --channel";
    }
    return InputsError(options);
}

} // namespace

bool LabelsFiles(const TDecodeOptions &options) {
    return options.Inputs.size() > 1 || !options.FilesFrom.empty();
}

std::optional<TDecodeOptions> ParseDecodeOptions(const std::vector<std::string> &args,
                                                 std::string &error) {
    TReading reading;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        if (optionsEnded || arg == "-" || arg.rfind("-", 0) != 0) {
            reading.Options.Inputs.push_back(arg);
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
    return "Usage: ombrel-decode [options] [FILE...|-] [--files-from LIST]\n"
           "       ombrel-decode [options] --device [N|NAME]\n"
           "       ombrel-decode --list-devices\n"
           "Decodes DTMF keys from sound files (WAV, FLAC, AIFF, OGG and the other formats\n"
           "of libsndfile), from raw signed 16-bit little-endian PCM on standard input\n"
           "(FILE '-' or none) or live from a capture device, and writes the transcript as\n"
           "it happens.\n"
           "\n"
           "Options:\n"
           "  --files-from LIST\n"
           "                  decode the files named in LIST too, one path a line ('-' for\n"
           "                  standard input)\n"
           "  --jobs N        decode N files at a time (default: one per processor)\n"
           "  --each-channel  decode each channel of a file on its own\n"
           "  --channel N     decode channel N only (from 1)\n"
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
           "Any rate and channel count is mixed to mono and resampled to 48000 Hz.\n"
           "With several files, or with --files-from, each line starts with its file's\n"
           "name and ':' (and with --each-channel, its channel and ':'), and each JSON\n"
           "object has \"file\" (and \"channel\"); the files come in the order given.\n";
}
