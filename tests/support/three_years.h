#pragma once
// Three years and more of records ending a few days before a given day: starts 26 to 31
// days apart, a reading from the fourth day of each cycle on, two day types a cycle.
// Written as a save writes them, so a load and a save with no change give the same bytes.
// Its own day arithmetic (the end-to-end tests see the program from outside only).
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

inline std::string ThreeYearsOfRecords(int day, int month, int year) {
    using namespace std::chrono;
    const sys_days today = sys_days(std::chrono::year(year) / month / day);
    const int lengths[] = {28, 30, 27, 29, 31, 28, 26, 30};
    auto date = [](sys_days d) {
        const year_month_day ymd(d);
        char text[32];
        std::snprintf(text, sizeof text, "%2u / %2u / %4d", static_cast<unsigned>(ymd.month()),
                      static_cast<unsigned>(ymd.day()), static_cast<int>(ymd.year()));
        return std::string(text);
    };
    std::vector<sys_days> starts;
    for (sys_days start = today - days(3 * 365 + 40); start <= today - days(5);
         start += days(lengths[starts.size() % 8]))
        starts.push_back(start);
    std::string text = "Cycle beginning dates. Num of cycles followed by list.\r\n";
    text += std::to_string(starts.size() - 1) + "\r\n";
    for (sys_days start : starts) text += date(start) + "\r\n";
    text += "Temperatures for days between cycles.\r\n";
    std::string types;
    for (size_t k = 0; k < starts.size(); ++k) {
        const long length = k + 1 < starts.size() ? (starts[k + 1] - starts[k]).count() : 40;
        for (long offset = 3; offset < length && starts[k] + days(offset) < today; ++offset) {
            char reading[32];
            std::snprintf(reading, sizeof reading, " = %6.2f",
                          36.40 + (offset >= length / 2 ? 0.45 : 0.0) + 0.01 * static_cast<double>(offset % 5));
            text += date(starts[k] + days(offset)) + reading + "\r\n";
        }
        for (long offset : {1L, 13L})
            if (starts[k] + days(offset) < today)
                types += date(starts[k] + days(offset)) + (offset == 1 ? " =  1\r\n" : " =  2\r\n");
    }
    text += "0\r\nThe five different day types.\r\nCRAMPS\r\nOVULATION PAIN\r\n\r\n\r\n\r\n";
    text += "The days that have been categorized\r\n" + types + "0\r\n";
    return text;
}
