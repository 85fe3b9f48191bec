// ombrel-decode --measure on generated keys of known frequency, level, twist,
// length and spacing, clean and under noise; the table in strict mode; keys
// sounding over each other and stretches with nothing measurable; options.
#include "tests/support/DtmfSynth.h"
#include "tests/support/ProcessRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string Decoder = OMBREL_DECODE;
const std::string Header = "key\tstart_ms\tduration_ms\tgap_ms\tlow_hz\thigh_hz\tlow_dev_pct\thigh_"
                           "dev_pct\tlow_dbfs\thigh_dbfs\ttwist_db";

// One generated key and the silence before it.
struct TKeyCase {
    char Key;
    double LowPercent, HighPercent; // deviation of each tone from nominal
    double LowDbfs, TwistDb;        // level of the low tone, high minus low
    double Ms, GapMs;               // length of the key, silence before it
};

// A row of the table, the fields as numbers (gap NaN when empty).
struct TRow {
    char Key;
    double Start, Duration, Gap, LowHz, HighHz, LowDev, HighDev, LowDb, HighDb, Twist;
};

double Amplitude(double dbfs) { return 32768.0 * std::pow(10.0, dbfs / 20.0); }

TSignal Sound(const std::vector<TKeyCase> &keys, double tailMs = 300) {
    TSignal s;
    for (const TKeyCase &k : keys) {
        Append(s, Pause(k.GapMs / 1000));
        const auto [low, high] = KeyFrequencies(k.Key);
        Append(s, TonePair(low * (1 + k.LowPercent / 100), high * (1 + k.HighPercent / 100),
                           Amplitude(k.LowDbfs), Amplitude(k.LowDbfs + k.TwistDb), k.Ms / 1000));
    }
    Append(s, Pause(tailMs / 1000));
    return s;
}

double Field(const std::string &text) { return text.empty() ? NAN : std::stod(text); }

// Runs the decoder with --measure and the arguments; checks the header and the exit status.
std::vector<TRow> Measure(const std::vector<std::string> &args) {
    std::vector<std::string> argv = {Decoder, "--measure"};
    argv.insert(argv.end(), args.begin(), args.end());
    const TProcessResult r = RunProcess(argv);
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    std::istringstream out(r.Out);
    std::string line;
    std::getline(out, line);
    EXPECT_EQ(line, Header);
    std::vector<TRow> rows;
    while (std::getline(out, line)) {
        std::vector<std::string> f;
        std::istringstream fields(line);
        for (std::string v; std::getline(fields, v, '\t');) {
            f.push_back(v);
        }
        f.resize(11);
        rows.push_back({f[0].at(0), Field(f[1]), Field(f[2]), Field(f[3]), Field(f[4]), Field(f[5]),
                        Field(f[6]), Field(f[7]), Field(f[8]), Field(f[9]), Field(f[10])});
    }
    return rows;
}

// The table's lines after the header, each split into its fields.
std::vector<std::vector<std::string>> Lines(const std::string &out) {
    std::istringstream in(out);
    std::vector<std::vector<std::string>> lines;
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::vector<std::string> f(1);
        for (const char c : line) {
            if (c == '\t') {
                f.emplace_back();
            } else {
                f.back() += c;
            }
        }
        lines.push_back(f);
    }
    return lines;
}

// Runs the decoder with the arguments on the signal as a WAV file.
TProcessResult RunOnSound(const TSignal &signal, const std::vector<std::string> &args) {
    const TTempDir dir;
    WriteWav(dir.File("keys.wav"), ToPcm(signal), 48000);
    std::vector<std::string> argv = {Decoder};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.push_back(dir.File("keys.wav"));
    return RunProcess(argv);
}

std::vector<TRow> MeasureSound(const TSignal &signal, std::vector<std::string> args = {}) {
    const TTempDir dir;
    WriteWav(dir.File("keys.wav"), ToPcm(signal), 48000);
    args.push_back(dir.File("keys.wav"));
    return Measure(args);
}

// Deviations, levels from -30 to -6 dBFS, twist either way, 40 to 200 ms keys, 40 to 300 ms gaps.
const std::vector<TKeyCase> Table = {
    {'1', 0, 0, -18, 0, 40, 100},      {'5', 1.5, -1.5, -18, 0, 60, 40},
    {'9', -2, 2, -24, 4, 100, 60},     {'D', 2.5, 0, -12, -3, 200, 50},
    {'*', 0, 0, -30, 0, 80, 45},       {'0', -1, 1, -6, -2, 150, 300},
    {'#', 0.5, -0.5, -18, -6, 50, 70}, {'A', 1, 0, -20, 2, 120, 80},
    {'4', -1.5, 1.5, -15, 3, 45, 40},  {'C', 0, -1, -21, 0, 70, 55},
};

void ExpectMatchesTable(const std::vector<TRow> &rows) {
    ASSERT_EQ(rows.size(), Table.size());
    double start = 0, previousEnd = 0;
    for (std::size_t i = 0; i < Table.size(); ++i) {
        const TKeyCase &k = Table[i];
        const TRow &r = rows[i];
        start += k.GapMs;
        SCOPED_TRACE(testing::Message() << "key " << i << " '" << k.Key << "' at " << start);
        EXPECT_EQ(r.Key, k.Key);
        EXPECT_NEAR(r.Start, start, 3.0);
        EXPECT_NEAR(r.Duration, k.Ms, 3.0);
        if (i == 0) {
            EXPECT_TRUE(std::isnan(r.Gap));
        } else {
            EXPECT_NEAR(r.Gap, start - previousEnd, 3.0);
        }
        const auto [low, high] = KeyFrequencies(k.Key);
        const double lowHz = low * (1 + k.LowPercent / 100);
        const double highHz = high * (1 + k.HighPercent / 100);
        EXPECT_NEAR(r.LowHz, lowHz, std::max(1.0, lowHz / 1000));
        EXPECT_NEAR(r.HighHz, highHz, std::max(1.0, highHz / 1000));
        EXPECT_NEAR(r.LowDev, k.LowPercent, 0.15);
        EXPECT_NEAR(r.HighDev, k.HighPercent, 0.15);
        EXPECT_NEAR(r.LowDb, k.LowDbfs, 0.5);
        EXPECT_NEAR(r.HighDb, k.LowDbfs + k.TwistDb, 0.5);
        EXPECT_NEAR(r.Twist, k.TwistDb, 0.5);
        start += k.Ms;
        previousEnd = start;
    }
}

} // namespace

TEST(MeasureCliTest, MeasuresEveryKeyOfTheTable) { ExpectMatchesTable(MeasureSound(Sound(Table))); }

TEST(MeasureCliTest, MeasuresEveryKeyOfTheTableUnderNoiseAt20DbSnr) {
    // The noise is set against the weakest key, so the louder keys stand further above it.
    TSignal signal = Sound(Table);
    AddWhiteNoise(signal, NoiseRmsForSnr({.Amplitude = Amplitude(-30)}, 20), 17);
    ExpectMatchesTable(MeasureSound(signal));
}

TEST(MeasureCliTest, StrictModeListsOnlyTheKeysItWrites) {
    // The second key's low tone is 3.5 % off: the faithful mode writes and measures it.
    const std::vector<TKeyCase> keys = {
        {'2', 0, 0, -18, 0, 80, 100}, {'8', 3.5, 0, -18, 0, 80, 100}, {'3', 0, 0, -18, 0, 80, 100}};
    const std::vector<TRow> faithful = MeasureSound(Sound(keys));
    ASSERT_EQ(faithful.size(), 3U);
    EXPECT_EQ(faithful[1].Key, '8');
    EXPECT_NEAR(faithful[1].LowDev, 3.5, 0.15);

    const std::vector<TRow> strict = MeasureSound(Sound(keys), {"--strict"});
    ASSERT_EQ(strict.size(), 2U);
    EXPECT_EQ(strict[0].Key, '2');
    EXPECT_EQ(strict[1].Key, '3');
    // The gap runs from the end of the key written before, the refused one not counted.
    EXPECT_NEAR(strict[1].Gap, 80 + 100 + 100, 3.0);
}

TEST(MeasureCliTest, LongKeyEndingWithTheInputIsMeasuredWhole) {
    // Two seconds of one key running into the end of a raw stream: the line still comes, in full.
    const TPcm pcm = ToPcm(Sound({{'7', 0, 0, -10, 0, 2000, 30}}, 0));
    const std::string raw(reinterpret_cast<const char *>(pcm.data()), pcm.size() * 2);
    const TProcessResult r = RunProcess({Decoder, "--measure", "-"}, raw);
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    std::istringstream out(r.Out);
    std::string header, line, rest;
    std::getline(out, header);
    std::getline(out, line);
    EXPECT_FALSE(std::getline(out, rest));
    EXPECT_EQ(line.substr(0, line.find('\t', line.find('\t', 2) + 1)), "7\t30.0\t2000.0");
}

// A key held long at -16.5 dBFS a tone, with louder keys (-9 dBFS) sounding over it for 100 ms.
struct THeldCase {
    const char *Name;
    double HeldFrom, HeldSeconds; // the held key 1
    std::vector<double> Over;     // where each key 9 over it starts, in seconds
    bool Strict;                  // decoded with --strict
};

// The keys of a transcript, in order.
std::string TranscriptKeys(const std::string &out) {
    std::istringstream in(out);
    std::string keys, line;
    while (std::getline(in, line)) {
        keys += line.substr(1, line.find(' ') == std::string::npos ? std::string::npos
                                                                   : line.find(' ') - 1);
    }
    return keys;
}

TEST(MeasureCliTest, KeysOverAHeldKeyAreListedAsTheirTonesEndAndTheHeldKeyInFull) {
    std::vector<double> everySecond;
    for (int s = 0; s < 30; ++s) {
        everySecond.push_back(s + 0.45);
    }
    const std::vector<THeldCase> cases = {
        // The key 9 ends more than the history before the held key does.
        {"early key over six seconds", 0.2, 6, {0.3}, false},
        {"key over ten seconds", 0.2, 10, {3}, false},
        {"key over ten seconds, strict", 0.2, 10, {3}, true},
        // Every writing of key 1 is the same tone.
        {"a key every second for 30 s", 0.2, 30, everySecond, false},
    };
    for (const THeldCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TSignal signal = Pause(c.HeldFrom);
        Append(signal, TonePair(697, 1209, Amplitude(-16.5), Amplitude(-16.5), c.HeldSeconds));
        for (const double at : c.Over) {
            TSignal key = Pause(at);
            Append(key, TonePair(852, 1477, Amplitude(-9), Amplitude(-9), 0.1));
            Mix(signal, key);
        }
        Append(signal, Pause(0.3));
        std::vector<std::string> args = {"--measure"};
        if (c.Strict) {
            args.push_back("--strict");
        }
        const TProcessResult r = RunOnSound(signal, args);
        ASSERT_EQ(r.ExitCode, 0) << r.Err;
        args.erase(args.begin());
        const std::string written = TranscriptKeys(RunOnSound(signal, args).Out);
        // Each key 9 is listed when it ends, every writing of the held key when the held tone does.
        const auto nines = std::count(written.begin(), written.end(), '9');
        ASSERT_GT(written.size(), static_cast<std::size_t>(nines));
        std::string keys;
        for (const auto &f : Lines(r.Out)) {
            ASSERT_EQ(f.size(), 11U);
            keys += f[0];
            const double start = std::stod(f[1]), duration = std::stod(f[2]);
            if (f[0] == "1") {
                EXPECT_NEAR(start, 1000 * c.HeldFrom, 3.0);
                EXPECT_NEAR(duration, 1000 * c.HeldSeconds, 3.0);
                EXPECT_NEAR(std::stod(f[8]), -16.5, 0.5);
            } else {
                EXPECT_NEAR(duration, 100, 3.0);
                EXPECT_NEAR(std::stod(f[8]), -9, 0.5);
            }
        }
        EXPECT_EQ(keys, std::string(nines, '9') + std::string(written.size() - nines, '1'))
            << written;
    }
}

// Tones of key 1 taking turns (row, then column, each after a short silence): the faithful mode
// writes keys there, though the two tones hardly sound together.
struct TTurnsCase {
    const char *Name;
    double TurnMs, SilenceMs; // each tone's turn, the silence at its start
};

TEST(MeasureCliTest, FieldsWithNothingMeasurableAreEmptyAndNoOtherIsOutOfRange) {
    const std::vector<TTurnsCase> cases = {
        {"silent stretch between the turns", 15, 2},
        {"1 ms of each tone together", 14, 1},
        {"1 ms of each tone together, slower", 18, 1},
        {"tones never together long enough to be found", 13, 3},
    };
    for (const TTurnsCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TSignal signal;
        for (int turn = 0; turn < 150; ++turn) {
            Append(signal, Pause(c.SilenceMs / 1000));
            Append(signal, Tone(turn % 2 == 0 ? 697 : 1209, Amplitude(-10),
                                (c.TurnMs - c.SilenceMs) / 1000));
        }
        const TProcessResult r = RunOnSound(signal, {"--measure"});
        ASSERT_EQ(r.ExitCode, 0) << r.Err;
        const auto lines = Lines(r.Out);
        ASSERT_FALSE(lines.empty());
        for (const auto &f : lines) {
            ASSERT_EQ(f.size(), 11U);
            EXPECT_EQ(f[0], "1");
            for (std::size_t i = 1; i < f.size(); ++i) {
                SCOPED_TRACE(i);
                if (!f[i].empty()) {
                    EXPECT_TRUE(std::isfinite(std::stod(f[i]))) << f[i];
                }
            }
            // A frequency is the peak inside the band searched, or none.
            for (const std::size_t dev : {6U, 7U}) {
                if (!f[dev].empty()) {
                    EXPECT_LT(std::fabs(std::stod(f[dev])), 7.0) << f[dev];
                }
            }
            EXPECT_EQ(f[4].empty(), f[6].empty());
            EXPECT_EQ(f[4].empty(), f[8].empty());
            EXPECT_EQ(!f[8].empty() && !f[9].empty(), !f[10].empty());
        }
    }
}

TEST(MeasureCliTest, OptionsAndHelp) {
    const TProcessResult both = RunProcess({Decoder, "--measure", "--trace", "-"});
    EXPECT_EQ(both.ExitCode, 2);
    EXPECT_NE(both.Err.find("--trace and --measure"), std::string::npos) << both.Err;
    const TProcessResult help = RunProcess({Decoder, "--help"});
    EXPECT_NE(help.Out.find("--measure"), std::string::npos);
    const TProcessResult silence =
        RunProcess({Decoder, "--measure", "-"}, std::string(96000, '\0'));
    EXPECT_EQ(silence.ExitCode, 0);
    EXPECT_EQ(silence.Out, Header + "\n");
}
