// Stamps for ombrel-decode: the local clock read once, so that the
// transcript's text and the ISO time agree, and positions counted in blocks.
#include "cli/Stamp.h"

#include "dsp/Block.h"
#include "dsp/TimeStamp.h"

#include <chrono>
#include <cinttypes>
#include <cstdio>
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

std::string FilePositionText(std::int64_t blocks) {
    const std::int64_t ms = blocks * BlockSamples * 1000 / static_cast<std::int64_t>(BlockRate);
    char text[48];
    std::snprintf(text, sizeof text, "+%02" PRId64 ":%02d:%02d.%03d", ms / 3600000,
                  static_cast<int>(ms / 60000 % 60), static_cast<int>(ms / 1000 % 60),
                  static_cast<int>(ms % 1000));
    return text;
}
