#include "core/clock.h"

#include <ctime>

#include "core/system_clock.h"

namespace {
// Weekday of a Gregorian date, 0 = Sunday.
Int16 GregorianWeekday(int day, int month, int year) {
    static const int offsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    if (month < 3) year -= 1;
    return static_cast<Int16>((year + year / 4 - year / 100 + year / 400 + offsets[month - 1] + day) % 7);
}

Int16 Field(int value) { return static_cast<Int16>(value); }
}  // namespace

ClockReading ReadingOf(Int16 day, Int16 month, Int16 year) {
    return {day, month, year, GregorianWeekday(day, month, year)};
}

Moment MomentOfDay(const ClockReading& day) { return {day, {day.Year, day.Month, day.Day, 0, 0, 0}, {0, 0}}; }

Moment ReadMoment() {
    // One reading of the clock for both: a moment read twice could fall on two days.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::tm utc{};
    gmtime_r(&now, &utc);
    return {{Field(local.tm_mday), Field(local.tm_mon + 1), Field(local.tm_year + 1900), Field(local.tm_wday)},
            {Field(utc.tm_year + 1900), Field(utc.tm_mon + 1), Field(utc.tm_mday), Field(utc.tm_hour),
             Field(utc.tm_min), Field(utc.tm_sec)},
            {Field(local.tm_hour), Field(local.tm_min)}};
}
