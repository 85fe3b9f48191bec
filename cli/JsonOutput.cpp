// The JSON lines of ombrel-decode, written with nlohmann::json. Keys are
// measured in the order their tones end, which may differ from the order they
// were written; objects wait so that they come in the transcript's order.
#include "cli/JsonOutput.h"

#include "dsp/TimeStamp.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>

namespace {

using TObject = nlohmann::ordered_json; // fields in the order written, for people reading too

// A clock that stands still at one local time, so that both texts of a stamp agree.
class TFixedLocalClock : public TClock {
  public:
    explicit TFixedLocalClock(const std::tm &local) : Local(local) {}
    TDateTime Now() const override {
        return {Local.tm_year + 1900, Local.tm_mon + 1, Local.tm_mday,
                Local.tm_hour,        Local.tm_min,     Local.tm_sec};
    }

  private:
    std::tm Local;
};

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

TStamp WallClockStamp() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    char iso[64];
    const std::size_t length = std::strftime(iso, sizeof iso, "%Y-%m-%dT%H:%M:%S", &local);
    const long offset = local.tm_gmtoff / 60; // minutes east of UTC
    const long size = offset < 0 ? -offset : offset;
    std::snprintf(iso + length, sizeof iso - length, ".%03d%c%02ld:%02ld", static_cast<int>(ms),
                  offset < 0 ? '-' : '+', size / 60, size % 60);
    return {TimeStampText(TFixedLocalClock(local)), iso};
}

void TJsonOutput::Key(char key, const TStamp &time) {
    Keys += key;
    Pending.push_back({key, "", time, false, std::nullopt});
}

void TJsonOutput::Line(const TStamp &stamp) {
    Pending.push_back({' ', Keys, stamp, true, std::nullopt});
    Keys.clear();
}

void TJsonOutput::Feed(const TBlockSamples &recorded, const TBlockReport &report) {
    for (const TKeyMeasurement &m : Measure.Feed(recorded, report)) {
        // Each writing of a key is measured once: the earliest writing still waiting gets it.
        for (TPending &p : Pending) {
            if (!p.Ready && p.Key == m.Key) {
                p.Measured = m;
                p.Ready = true;
                break;
            }
        }
    }
    // Nothing sounds any more: whatever still waits has all it will get.
    if (Measure.Settled()) {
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
        if (p.Key == ' ') {
            object = {{"event", "line"}, {"keys", p.Keys}};
            AddTime(object, p.Time);
        } else {
            object = {{"event", "key"}, {"key", std::string(1, p.Key)}};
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
        const std::string text = object.dump();
        std::fwrite(text.data(), 1, text.size(), Out);
        std::fputc('\n', Out);
        Pending.pop_front();
        wrote = true;
    }
    if (wrote)
        std::fflush(Out);
}
