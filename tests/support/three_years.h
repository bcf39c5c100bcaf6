#pragma once
// Three years of records ending the day before the one they are made for, written as
// the data file's writer writes them (CRLF, the lines in date order, the writer's
// padding), so that a file read and saved again comes back byte for byte.
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "core/dates.h"

struct ThreeYears {
    std::vector<CalendarDay> starts;  // oldest first
    std::vector<long> lengths;        // lengths[k] from starts[k] to starts[k + 1]
    std::set<long> recordDays;        // day numbers with a start, a reading or a day type
    std::string text;                 // the data file
};

inline ThreeYears ThreeYearsBefore(const CalendarDay& today) {
    // Cycles of 26 to 31 days, and one of 45 in the first year: a length over 40 that
    // the window never sees.
    constexpr long Lengths[] = {28, 27, 30, 26, 29, 31, 28};
    constexpr size_t LongCycle = 3;
    ThreeYears years;
    const long last = DayNumber(today) - 1;
    long start = DayNumber(today) - 3 * 365 - 5;
    for (size_t k = 0; start <= last; ++k) {
        years.starts.push_back(DateOfDayNumber(start));
        const long length = k == LongCycle ? 45 : Lengths[k % (sizeof Lengths / sizeof Lengths[0])];
        if (start + length <= last) years.lengths.push_back(length);
        start += length;
    }

    auto date = [](long number) {
        const CalendarDay day = DateOfDayNumber(number);
        char text[32];
        std::snprintf(text, sizeof text, "%2d / %2d / %4d", day.Month, day.Day, day.Year);
        return std::string(text);
    };
    std::string starts, readings, types;
    for (size_t k = 0; k < years.starts.size(); ++k) {
        const long from = DayNumber(years.starts[k]);
        const long to = k + 1 < years.starts.size() ? DayNumber(years.starts[k + 1]) : last + 1;
        starts += date(from) + "\r\n";
        years.recordDays.insert(from);
        // A reading on every day the calendar asks one: low, then high from day 15 on.
        for (long day = from + 3; day < to; ++day) {
            const long cycleDay = day - from;
            const double value = (cycleDay < 15 ? 36.35 : 36.80) + 0.05 * static_cast<double>(day % 3);
            char text[32];
            std::snprintf(text, sizeof text, " = %6.2f", value);
            readings += date(day) + text + "\r\n";
            years.recordDays.insert(day);
        }
        for (long day : {from + 1, from + 20}) {
            if (day >= to) continue;
            types += date(day) + (day == from + 1 ? " =  1" : " =  3") + "\r\n";
            years.recordDays.insert(day);
        }
    }
    // Piece by piece: g++ 12 at -O3 warns falsely of "text" + std::to_string(...).
    std::string& text = years.text;
    text = "Cycle beginning dates. Num of cycles followed by list.\r\n";
    text += std::to_string(years.starts.size() - 1);
    text += "\r\n";
    text += starts;
    text += "Temperatures for days between cycles.\r\n";
    text += readings;
    text += "0\r\nThe five different day types.\r\nCRAMPS\r\n\r\nPMS\r\n\r\n\r\n";
    text += "The days that have been categorized\r\n";
    text += types;
    text += "0\r\n";
    return years;
}
