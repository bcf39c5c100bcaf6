#pragma once
#include "core/types.h"

struct ClockReading {
    Int16 Day;
    Int16 Month;
    Int16 Year;
    Int16 Weekday;  // 0 = Sunday
};

// These two are the only places that read the system clock.
ClockReading ReadClock();

// The moment in Coordinated Universal Time, for the stamps of files that other programs
// read. A pinned clock gives midnight of its date.
struct UtcReading {
    Int16 Year;
    Int16 Month;
    Int16 Day;
    Int16 Hour;
    Int16 Minute;
    Int16 Second;
};
UtcReading ReadUtcClock();

// Tests pin the clock to a date; the weekday follows from the date.
void FixClock(Int16 day, Int16 month, Int16 year);
void ReleaseClock();
