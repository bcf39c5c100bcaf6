#pragma once
// One cycle of readings with a clear shift, shared by the chart's tests and the rendering
// of its SVG file.
#include "analysis/cycle_lengths.h"
#include "core/dates.h"
#include "core/month_window.h"
#include "core/store.h"
#include "tests/support/calendar_fixture.h"

inline constexpr CalendarDay ExampleStart{1, 2, 2024};  // a Thursday; the clock stands in March 2024
inline constexpr double ExampleSpread = 1.2;            // rounds to one day either side
inline constexpr double ExampleReadings[28] = {0,     0,     0,     36.40, 36.35, 36.45, 36.40, 36.40, 36.35, 36.45,
                                               36.40, 36.45, 36.40, 0,     36.45, 36.70, 36.75, 36.75, 36.70, 36.70,
                                               36.70, 36.70, 36.70, 36.70, 36.70, 36.70, 36.70, 36.70};

// A cycle of 28 days from 1 February 2024 whose days 3 to 10 average 36.40, so that the
// reference level is 36.50; days 1, 2 and 13 have no reading; days 15 to 17 are high, so
// the rise is on day 15, the shift is recognised on day 17, and ovulation is put on day
// 14. The scale runs from 36.30 to 36.80. With twice, a second cycle of the same readings
// follows it.
inline void PutExample(bool twice = false) {
    ClearData();
    for (int cycle = 0; cycle < (twice ? 2 : 1); ++cycle) {
        CalendarDay start = AddDays(ExampleStart, 28 * cycle);
        TagStart(start);
        for (int n = 1; n < 28; ++n) {
            CalendarDay day = AddDays(start, n);
            if (ExampleReadings[n] > 0) Data.Temperature(day.Day, ColumnOf(day.Month, day.Year)) = ExampleReadings[n];
        }
    }
    TagStart(AddDays(ExampleStart, twice ? 56 : 28));
    Data.HaveTemperatures = true;
    BuildCycleLengths();
}
