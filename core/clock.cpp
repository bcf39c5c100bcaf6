/*
 * Gives the date as local or UTC fields, from the system clock or from a pinned date. FixClock
 * fills fixedReading and sets the flag both readers test first; ReleaseClock only drops the flag.
 */
#include "core/clock.h"

#include <ctime>

namespace {
bool fixed = false;
ClockReading fixedReading{};

// Weekday of a Gregorian date, 0 = Sunday.
Int16 GregorianWeekday(int day, int month, int year) {
    static const int offsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    // January and February count with the year before, so a leap day falls at that year's end. 13
    // January 2027 sums 2026 + 506 - 20 + 5 + 0 + 13 = 2530, and 2530 % 7 = 3, Wednesday.
    if (month < 3) year -= 1;
    return static_cast<Int16>((year + year / 4 - year / 100 + year / 400 + offsets[month - 1] + day) % 7);
}
}  // namespace

ClockReading ReadClock() {
    if (fixed) return fixedReading;
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return {static_cast<Int16>(local.tm_mday), static_cast<Int16>(local.tm_mon + 1),
            static_cast<Int16>(local.tm_year + 1900), static_cast<Int16>(local.tm_wday)};
}

UtcReading ReadUtcClock() {
    if (fixed) return {fixedReading.Year, fixedReading.Month, fixedReading.Day, 0, 0, 0};
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    auto field = [](int value) { return static_cast<Int16>(value); };
    return {field(utc.tm_year + 1900), field(utc.tm_mon + 1), field(utc.tm_mday),
            field(utc.tm_hour),        field(utc.tm_min),     field(utc.tm_sec)};
}

void FixClock(Int16 day, Int16 month, Int16 year) {
    fixed = true;
    fixedReading = {day, month, year, GregorianWeekday(day, month, year)};
}

void ReleaseClock() { fixed = false; }
