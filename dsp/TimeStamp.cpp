// Formats the stamp that closes a line of keys in the transcript.
#include "dsp/TimeStamp.h"

#include <cstdio>
#include <ctime>

TDateTime TLocalClock::Now() const {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
            local.tm_hour,        local.tm_min,     local.tm_sec};
}

std::string TimeStampText(const TClock &clock) {
    const TDateTime t = clock.Now();
    char text[64];
    std::snprintf(text, sizeof text, "%.2d.%.2d.%.4d %.2d:%.2d:%.2d", t.Day, t.Month, t.Year,
                  t.Hour, t.Minute, t.Second);
    return text;
}
