// A clock that always tells the same time, for transcripts that tests can compare.
#pragma once

#include "dsp/TimeStamp.h"

class TFixedClock : public TClock {
  public:
    // A clock stopped at 5 March 2024, 09:07:02, unless told otherwise.
    explicit TFixedClock(TDateTime time = {2024, 3, 5, 9, 7, 2}) : Time(time) {}
    // The fixed time.
    TDateTime Now() const override { return Time; }

    TDateTime Time; // the time it tells
};
