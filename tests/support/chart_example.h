#pragma once
// One cycle of readings with a clear shift, shared by the chart's tests and the rendering
// of its SVG file.
#include <utility>
#include <vector>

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

// Cycles too short for the temperature method, and one just long enough, each from
// ExampleStart and followed by a 28-day cycle with a reading on every day and a clear
// rise: a walk over days 3 to 10 that ran past the short cycle's end would take the next
// start's mark and that cycle's readings for its own.
struct ShortCycle {
    const char* what;
    Int16 length;
    std::vector<std::pair<int, double>> readings;  // day, reading
    const char* verdict;
    bool reference;  // the method measured against a reference level
};

inline const std::vector<ShortCycle>& ShortCycles() {
    static const std::vector<ShortCycle> cycles = {
        {"2 days", 2, {{1, 36.45}}, "No temperature shift found: the method needs a cycle of at least 11 days", false},
        {"8 days",
         8,
         {{1, 36.30}, {2, 36.40}, {3, 36.50}, {4, 36.45}, {5, 36.35}, {6, 36.50}, {7, 36.60}},
         "No temperature shift found: the method needs a cycle of at least 11 days",
         false},
        {"10 days without readings on days 3 to 10",
         10,
         {{1, 36.40}, {2, 36.55}},
         "No temperature shift found: the method needs a cycle of at least 11 days",
         false},
        {"12 days with readings",
         12,
         {{3, 36.40}, {4, 36.40}, {5, 36.40}, {6, 36.40}, {7, 36.40}, {8, 36.40}, {9, 36.40}, {10, 36.40}, {11, 36.45}},
         "No temperature shift found: no rise above the reference level",
         true},
    };
    return cycles;
}

inline void PutShortCycle(const ShortCycle& cycle) {
    ClearData();
    auto put = [](CalendarDay day, double value) { Data.Temperature(day.Day, ColumnOf(day.Month, day.Year)) = value; };
    TagStart(ExampleStart);
    for (auto [n, value] : cycle.readings) put(AddDays(ExampleStart, n), value);
    CalendarDay next = AddDays(ExampleStart, cycle.length);
    TagStart(next);
    for (int n = 1; n < 28; ++n) put(AddDays(next, n), n <= 13 ? 36.40 : 36.70);
    TagStart(AddDays(next, 28));
    Data.HaveTemperatures = true;
    BuildCycleLengths();
}
