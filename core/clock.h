#pragma once
#include "core/types.h"

// A day as the system clock gives it: the date and its weekday.
struct ClockReading {
    Int16 Day;
    Int16 Month;
    Int16 Year;
    Int16 Weekday;  // 0 = Sunday
};

// The reading of a given Gregorian date, its weekday worked out: the day a computation is
// for, handed down from the program's edge or named by a test.
ClockReading ReadingOf(Int16 day, Int16 month, Int16 year);

// The moment in Coordinated Universal Time, for the stamps of files that other programs
// read.
struct UtcReading {
    Int16 Year;
    Int16 Month;
    Int16 Day;
    Int16 Hour;
    Int16 Minute;
    Int16 Second;
};

// The local time of day, for what a person reads back: when a change was made.
struct LocalTime {
    Int16 Hour = 0;
    Int16 Minute = 0;
};

// What the program's edge reads of the system clock, once: the local day that every
// computation of the run is for, the moment in UTC for the stamps, and the local time of
// day for the history of changes.
struct Moment {
    ClockReading local;
    UtcReading utc;
    LocalTime time{};
};

// Midnight UTC of the given local day: a moment for the day a test or a caller means.
Moment MomentOfDay(const ClockReading& day);
