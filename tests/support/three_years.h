#pragma once
// Three years of records ending the day before the one they are made for, written as
// the data file's writer writes them (CRLF, the lines in date order, the writer's
// padding), so that a file read and saved again comes back byte for byte. Its own day
// arithmetic: the end-to-end tests, which see the program only from outside, use it too.
#include <chrono>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "core/store.h"

struct ThreeYears {
    std::vector<CalendarDay> starts;  // oldest first
    std::vector<long> lengths;        // lengths[k] from starts[k] to starts[k + 1]
    std::set<long> recordDays;        // the days with a start, a reading or a day type
    std::string text;                 // the data file
};

inline ThreeYears ThreeYearsBefore(const CalendarDay& today) {
    using std::chrono::days;
    using std::chrono::sys_days;
    using std::chrono::year_month_day;
    auto dayOf = [](long number) { return year_month_day(sys_days(days(number))); };
    auto date = [&](long number) {
        const year_month_day day = dayOf(number);
        char text[32];
        std::snprintf(text, sizeof text, "%2u / %2u / %4d", static_cast<unsigned>(day.month()),
                      static_cast<unsigned>(day.day()), static_cast<int>(day.year()));
        return std::string(text);
    };
    const long todayNumber =
        sys_days(std::chrono::year(today.Year) / today.Month / today.Day).time_since_epoch().count();
    // Cycles of 26 to 31 days, and one of 45 in the first year: a length over 40 that
    // the window never sees.
    constexpr long Lengths[] = {28, 27, 30, 26, 29, 31, 28};
    constexpr size_t LongCycle = 3;
    ThreeYears years;
    const long last = todayNumber - 1;
    std::vector<long> starts;
    for (long start = todayNumber - 3 * 365 - 5, k = 0; start <= last; ++k) {
        starts.push_back(start);
        const year_month_day day = dayOf(start);
        years.starts.push_back({static_cast<Int16>(static_cast<unsigned>(day.day())),
                                static_cast<Int16>(static_cast<unsigned>(day.month())),
                                static_cast<Int16>(static_cast<int>(day.year()))});
        const long length = static_cast<size_t>(k) == LongCycle ? 45 : Lengths[k % 7];
        if (start + length <= last) years.lengths.push_back(length);
        start += length;
    }

    std::string startLines, readings, types;
    for (size_t k = 0; k < starts.size(); ++k) {
        const long from = starts[k];
        const long to = k + 1 < starts.size() ? starts[k + 1] : last + 1;
        startLines += date(from) + "\r\n";
        years.recordDays.insert(from);
        // A reading on every day the calendar asks one: low, then high from day 15 on.
        for (long day = from + 3; day < to; ++day) {
            const long cycleDay = day - from;
            const double value = (cycleDay < 15 ? 36.35 : 36.80) + 0.05 * static_cast<double>(((day % 3) + 3) % 3);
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
    text += startLines;
    text += "Temperatures for days between cycles.\r\n";
    text += readings;
    text += "0\r\nThe five different day types.\r\nCRAMPS\r\n\r\nPMS\r\n\r\n\r\n";
    text += "The days that have been categorized\r\n";
    text += types;
    text += "0\r\n";
    return years;
}
