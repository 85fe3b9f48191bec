// The JSON lines of ombrel-decode, written with nlohmann::ordered_json.
#include "cli/JsonOutput.h"

#include "dsp/TimeStamp.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <ctime>

namespace {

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
void AddTime(nlohmann::ordered_json &object, const TStamp &time) {
    object["time"] = time.Text;
    if (!time.Iso.empty())
        object["iso"] = time.Iso;
}

void WriteLine(std::FILE *out, const nlohmann::ordered_json &object) {
    const std::string text = object.dump();
    std::fwrite(text.data(), 1, text.size(), out);
    std::fputc('\n', out);
    std::fflush(out);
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

TJsonOutput::TJsonOutput(std::FILE *out) : Out(out) {}

void TJsonOutput::Key(char key, const TStamp &time) {
    Keys += key;
    nlohmann::ordered_json object = {{"event", "key"}, {"key", std::string(1, key)}};
    AddTime(object, time);
    WriteLine(Out, object);
}

void TJsonOutput::Line(const TStamp &stamp) {
    nlohmann::ordered_json object = {{"event", "line"}, {"keys", Keys}};
    AddTime(object, stamp);
    WriteLine(Out, object);
    Keys.clear();
}
