// The JSON lines of ombrel-decode, written with nlohmann::json. Keys are
// measured in the order their tones end, which may differ from the order they
// were written; objects wait so that they come in the transcript's order.
#include "cli/JsonOutput.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>

namespace {

using TObject = nlohmann::ordered_json; // fields in the order written, for people reading too

// Adds the time's texts to an object: "time", and "iso" for the wall clock.
void AddTime(TObject &object, const TStamp &time) {
    object["time"] = time.Text;
    if (!time.Iso.empty())
        object["iso"] = time.Iso;
}

// Adds a measured field as the number that --measure prints, rounded half away from zero to the
// given decimals; nothing when it was not measured.
void AddField(TObject &object, const char *name, const std::optional<double> &v, int decimals) {
    if (!v)
        return;
    const double step = std::pow(10.0, -decimals);
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, std::round(*v / step) * step);
    const double shown = std::strtod(text, nullptr);
    object[name] = shown == 0.0 ? 0.0 : shown; // never -0.0
}

} // namespace

void TJsonOutput::KeyWritten(char key, const TStamp &time) {
    Keys += key;
    Pending.push_back({key, "", time, false, std::nullopt});
}

void TJsonOutput::LineClosed(const TStamp &stamp) {
    Pending.push_back({' ', Keys, stamp, true, std::nullopt});
    Keys.clear();
}

void TJsonOutput::KeyMeasured(const TKeyMeasurement &measured) {
    // Each writing of a key is measured once: the earliest writing still waiting gets it.
    for (TPending &p : Pending) {
        if (!p.Ready && p.Key == measured.Key) {
            p.Measured = measured;
            p.Ready = true;
            break;
        }
    }
}

void TJsonOutput::BlockDone(const TBlockDone &block) {
    // Nothing sounds any more: whatever still waits has all it will get.
    if (!block.KeysSounding) {
        for (TPending &p : Pending)
            p.Ready = true;
    }
    WriteReady();
}

void TJsonOutput::WriteReady() {
    bool wrote = false;
    while (!Pending.empty() && Pending.front().Ready) {
        const TPending &p = Pending.front();
        TObject object;
        if (Label.File)
            object["file"] = *Label.File;
        if (Label.Channel)
            object["channel"] = *Label.Channel;
        if (p.Key == ' ') {
            object["event"] = "line";
            object["keys"] = p.Keys;
            AddTime(object, p.Time);
        } else {
            object["event"] = "key";
            object["key"] = std::string(1, p.Key);
            AddTime(object, p.Time);
            if (const auto &m = p.Measured) {
                AddField(object, "start_ms", m->StartMs, 1);
                AddField(object, "duration_ms", m->DurationMs, 1);
                AddField(object, "gap_ms", m->GapMs, 1);
                AddField(object, "low_hz", m->LowHz, 1);
                AddField(object, "high_hz", m->HighHz, 1);
                AddField(object, "low_dev_pct", m->LowDevPct, 2);
                AddField(object, "high_dev_pct", m->HighDevPct, 2);
                AddField(object, "low_dbfs", m->LowDbfs, 1);
                AddField(object, "high_dbfs", m->HighDbfs, 1);
                AddField(object, "twist_db", m->TwistDb, 1);
            }
        }
        // A name that is not UTF-8 has its stray bytes shown as U+FFFD: JSON holds text only.
        Out.Write(object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
        Pending.pop_front();
        wrote = true;
    }
    if (wrote)
        Out.Flush();
}
