// ombrel-decode --measure on generated keys of known frequency, level, twist,
// length and spacing, clean and under noise; the table in strict mode; options.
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
