#pragma once
#include <initializer_list>

#include "analysis/cycle_lengths.h"
#include "core/dates.h"
#include "core/month_window.h"
#include "core/store.h"

// Records for a clock in December 2026: six starts from 10 July to 1 December 2026,
// cycles of 25, 32, 27, 34 and 26 days, so that the next start has a spread of 3 days.
// With readings, each complete cycle has 36.4 up to its 13th day and 36.7 after it, a
// rise the temperature method finds.
constexpr CalendarDay FixtureFirstStart{10, 7, 2026};
constexpr int FixtureLengths[] = {25, 32, 27, 34, 26};

inline void TagStart(const CalendarDay& date) {
    Int16 column = ColumnOf(date.Month, date.Year);
    Data.CycleStart(date.Day, column) = 1;
    Data.Temperature(date.Day, column) = StartDayMark;
    Data.HaveCycleData = true;
}

inline void TagVaryingCycles(bool readings) {
    ClearData();
    CalendarDay start = FixtureFirstStart;
    TagStart(start);
    for (int length : FixtureLengths) {
        if (readings) {
            for (int n = 1; n < length; ++n) {
                CalendarDay day = AddDays(start, n);
                Data.Temperature(day.Day, ColumnOf(day.Month, day.Year)) = n <= 13 ? 36.4 : 36.7;
            }
        }
        start = AddDays(start, length);
        TagStart(start);
    }
    Data.HaveTemperatures = readings;
    BuildCycleLengths();
}
