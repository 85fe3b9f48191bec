// ombrel-decode --json on files and pipes: every line is one JSON object, the
// keys come in order before the line that closes them, and times are the
// transcript's, with the wall clock also in ISO 8601.
#include "tests/support/DtmfSynth.h"
#include "tests/support/ProcessRun.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>

namespace {

using nlohmann::json;

const std::string Decoder = OMBREL_DECODE;

// Every line of the output parsed; a line that is no JSON object fails the test.
std::vector<json> Objects(const std::string &out) {
    std::vector<json> objects;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        json object = json::parse(line, nullptr, false);
        EXPECT_TRUE(object.is_object()) << line;
        objects.push_back(object);
    }
    return objects;
}

// Two groups of keys, the second after a pause that closes the first line.
std::string TwoGroups(const TTempDir &dir) {
    TSignal s = KeySequence("147#", 0.08, 0.08);
    Append(s, Pause(1.5));
    Append(s, KeySequence("2A", 0.08, 0.08));
    const std::string path = dir.File("keys.wav");
    WriteWav(path, ToPcm(s), 48000);
    return path;
}

// The keys and lines in the order written: "147#|2A|" for keys 147# and 2A, each line closed.
std::string Sequence(const std::vector<json> &objects) {
    std::string seen, keys;
    for (const json &o : objects) {
        if (o.value("event", "") == "key") {
            keys += o.value("key", "?");
            seen += o.value("key", "?");
        } else if (o.value("event", "") == "line") {
            EXPECT_EQ(o.value("keys", "?"), keys) << o.dump();
            keys.clear();
            seen += "|";
        } else {
            ADD_FAILURE() << "unknown object " << o.dump();
        }
    }
    return seen;
}

TEST(JsonCliTest, KeysComeInOrderBeforeTheLineThatClosesThem) {
    const TTempDir dir;
    const std::string path = TwoGroups(dir);
    const TProcessResult r = RunProcess({Decoder, "--json", path});
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    const std::vector<json> objects = Objects(r.Out);
    EXPECT_EQ(Sequence(objects), "147#|2A|");
    // A file's times are positions in it, and no wall clock.
    const std::regex position(R"(\+\d\d:\d\d:\d\d\.\d{3})");
    for (const json &o : objects) {
        EXPECT_TRUE(std::regex_match(o.value("time", ""), position)) << o.dump();
        EXPECT_FALSE(o.contains("iso")) << o.dump();
    }
    // The lines' times are the transcript's stamps.
    const std::string transcript = RunProcess({Decoder, path}).Out;
    std::string stamps;
    for (const json &o : objects) {
        if (o.value("event", "") == "line")
            stamps += " : " + o.value("time", "") + "\n";
    }
    EXPECT_EQ(transcript, ">147#" + stamps.substr(0, stamps.find('\n') + 1) + ">2A" +
                              stamps.substr(stamps.find('\n') + 1) + ">\n");
}

// The rows of a --measure table, without its header, each split at the tabs.
std::vector<std::vector<std::string>> TableRows(const std::string &out) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(out);
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        std::istringstream row(line);
        for (std::string field; std::getline(row, field, '\t');)
            fields.push_back(field);
        fields.resize(11);
        rows.push_back(fields);
    }
    return rows;
}

TEST(JsonCliTest, KeysCarryTheMeasuredFieldsInTheTranscriptsOrder) {
    // Keys apart; a key over a held key, which the table lists before the held one; tones of
    // key 1 taking turns, which leave fields with nothing measurable.
    TSignal apart = KeySequence("147#", 0.08, 0.08);
    TSignal over = Pause(0.2);
    Append(over, TonePair(697, 1209, 4878, 4878, 3)); // -16.5 dBFS each
    TSignal nine = Pause(1);
    Append(nine, TonePair(852, 1477, 11600, 11600, 0.1)); // -9 dBFS each
    Mix(over, nine);
    TSignal turns;
    for (int turn = 0; turn < 150; ++turn) {
        Append(turns, Pause(0.003));
        Append(turns, Tone(turn % 2 == 0 ? 697 : 1209, 8000, 0.010));
    }
    const std::vector<std::string> names = {"start_ms",  "duration_ms", "gap_ms",       "low_hz",
                                            "high_hz",   "low_dev_pct", "high_dev_pct", "low_dbfs",
                                            "high_dbfs", "twist_db"};
    bool someAbsent = false;
    for (const TSignal *signal : {&apart, &over, &turns}) {
        const TTempDir dir;
        const std::string path = dir.File("keys.wav");
        WriteWav(path, ToPcm(*signal), 48000);
        const std::vector<json> objects = Objects(RunProcess({Decoder, "--json", path}).Out);
        auto rows = TableRows(RunProcess({Decoder, "--measure", path}).Out);
        const std::string transcript = RunProcess({Decoder, path}).Out;
        std::string keys;
        for (const json &o : objects) {
            if (o.value("event", "") != "key")
                continue;
            keys += o.value("key", "?");
            // The table's row of the same writing: the first of that key not yet taken.
            auto row = std::find_if(rows.begin(), rows.end(),
                                    [&](const auto &r) { return r[0] == o.value("key", "?"); });
            ASSERT_NE(row, rows.end()) << o.dump();
            for (std::size_t i = 0; i < names.size(); ++i) {
                const std::string &field = (*row)[i + 1];
                EXPECT_EQ(o.contains(names[i]), !field.empty()) << names[i] << " " << o.dump();
                someAbsent = someAbsent || field.empty();
                if (o.contains(names[i]) && !field.empty()) {
                    EXPECT_EQ(o[names[i]].get<double>(), std::stod(field)) << o.dump();
                }
            }
            rows.erase(row);
        }
        EXPECT_TRUE(rows.empty());
        EXPECT_EQ(std::regex_replace(transcript, std::regex(R"(>| : [^\n]*|\n)"), ""), keys);
    }
    EXPECT_TRUE(someAbsent) << "the material holds fields with nothing measured";
}

TEST(JsonCliTest, WallClockTimesAlsoInIso8601WithTheOffset) {
    const TTempDir dir;
    const std::string path = TwoGroups(dir);
    std::ifstream wav(path, std::ios::binary);
    const std::string raw((std::istreambuf_iterator<char>(wav)), {});
    // From a file with --wall-clock, and from a pipe (the WAV header read as a few samples).
    for (const TProcessResult &r : {RunProcess({Decoder, "--json", "--wall-clock", path}),
                                    RunProcess({Decoder, "--json", "-"}, raw.substr(44))}) {
        EXPECT_EQ(r.ExitCode, 0) << r.Err;
        const std::vector<json> objects = Objects(r.Out);
        EXPECT_EQ(Sequence(objects), "147#|2A|");
        const std::regex local(R"((\d\d)\.(\d\d)\.(\d{4}) (\d\d:\d\d:\d\d))");
        const std::regex iso(R"((\d{4})-(\d\d)-(\d\d)T(\d\d:\d\d:\d\d)\.\d{3}[+-]\d\d:\d\d)");
        for (const json &o : objects) {
            const std::string time = o.value("time", ""), when = o.value("iso", "");
            std::smatch t, i;
            ASSERT_TRUE(std::regex_match(time, t, local)) << o.dump();
            ASSERT_TRUE(std::regex_match(when, i, iso)) << o.dump();
            // Both texts of one moment.
            EXPECT_EQ(t[3].str() + t[2].str() + t[1].str() + t[4].str(),
                      i[1].str() + i[2].str() + i[3].str() + i[4].str())
                << o.dump();
        }
    }
}

TEST(JsonCliTest, TheOffsetIsTheLocalTimeZones) {
    const TTempDir dir;
    const std::string path = TwoGroups(dir);
    // Zones written out in full, so that no time zone data is needed.
    for (const auto &[zone, offset] : {std::pair{"IST-5:30", "+05:30"}, {"EST5", "-05:00"}}) {
        const TProcessResult r = RunProcess(
            {"/usr/bin/env", std::string("TZ=") + zone, Decoder, "--json", "--wall-clock", path});
        const std::vector<json> objects = Objects(r.Out);
        ASSERT_FALSE(objects.empty()) << r.Err;
        for (const json &o : objects) {
            const std::string iso = o.value("iso", "");
            EXPECT_EQ(iso.substr(iso.size() - 6), offset) << o.dump();
        }
    }
}

} // namespace
