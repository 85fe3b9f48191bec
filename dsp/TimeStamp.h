// The transcript's time stamp: the local date and time as "DD.MM.YYYY hh:mm:ss",
// taken from a clock that tests can fix.
#pragma once

#include <string>

// A calendar date and time of day.
struct TDateTime {
    int Year = 0;   // e.g. 2024
    int Month = 0;  // 1 to 12
    int Day = 0;    // 1 to 31
    int Hour = 0;   // 0 to 23
    int Minute = 0; // 0 to 59
    int Second = 0; // 0 to 59 (60 in a leap second)
};

// Where the current date and time come from.
class TClock {
  public:
    virtual ~TClock() = default;
    // The current date and time.
    virtual TDateTime Now() const = 0;
};

// The computer's local time.
class TLocalClock : public TClock {
  public:
    // The current local date and time.
    TDateTime Now() const override;
};

// The clock's current time as "%.2d.%.2d.%.4d %.2d:%.2d:%.2d" (day, month, year, h, min, s).
std::string TimeStampText(const TClock &clock);
