#pragma once
#include "core/types.h"

struct ClockReading {
    Int16 Day;
    Int16 Month;
    Int16 Year;
    Int16 Weekday;  // 0 = Sunday
};

// The only place that reads the system clock.
ClockReading ReadClock();

// Tests pin the clock to a date; the weekday follows from the date.
void FixClock(Int16 day, Int16 month, Int16 year);
void ReleaseClock();
