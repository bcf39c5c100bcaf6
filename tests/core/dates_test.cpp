/*
 * Checks the date functions from two sides. A day-by-day walk compares each date with its
 * neighbour, so no table of expected values is needed, and a short list of known days pins
 * weekdays and texts. Only the comparison with WeekdayOf depends on the store's day, which is set
 * just before it. The last test holds the texts that the parser has to refuse.
 */
#include "core/dates.h"

#include <gtest/gtest.h>

#include "core/month_window.h"
#include "tests/support/store_day.h"

namespace {
TEST(Dates, DayNumbersCountEveryDayOnceAcrossMonthsAndYears) {
    CalendarDay date{1, 1, 1999};
    long number = DayNumber(date);
    // The 1138 steps end on 12 February 2002, having crossed three year ends and 29 February 2000.
    for (int i = 0; i < 3 * 366 + 40; ++i) {
        CalendarDay next = AddDays(date, 1);
        ASSERT_EQ(DayNumber(next), number + 1) << IsoDate(date);
        ASSERT_EQ(AddDays(next, -1).Day, date.Day);
        bool sameMonth = next.Month == date.Month && next.Year == date.Year;
        ASSERT_TRUE(sameMonth ? next.Day == date.Day + 1 : next.Day == 1 && date.Day == DaysInMonth(date.Month, date.Year));
        date = next;
        ++number;
    }
}

TEST(Dates, WeekdaysAndTextsOfKnownDays) {
    struct Case {
        CalendarDay date;
        const char* iso;
        const char* full;
    } cases[] = {
        {{13, 1, 2027}, "2027-01-13", "Wednesday 13 January 2027"},
        {{29, 2, 2024}, "2024-02-29", "Thursday 29 February 2024"},
        {{24, 12, 2026}, "2026-12-24", "Thursday 24 December 2026"},
        {{1, 1, 2000}, "2000-01-01", "Saturday 1 January 2000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsoDate(c.date), c.iso);
        EXPECT_EQ(FullDate(c.date), c.full);
        CalendarDay parsed;
        ASSERT_TRUE(ParseIsoDate(c.iso, parsed));
        EXPECT_EQ(DayNumber(parsed), DayNumber(c.date));
    }
    // The calendar's own weekdays agree inside the window.
    SetStoreDay(24, 12, 2026);
    // Seen from December 2026, March 2025 is column 3 of the window.
    for (Int16 day = 1; day <= 31; ++day) EXPECT_EQ(WeekdayOfDate({day, 3, 2025}), WeekdayOf(day, 3, 2025)) << day;
}

TEST(Dates, OnlyRealDatesInTheirOneFormParse) {
    // Covers days and months that do not exist, missing digits, other separators, trailing text
    // and year 0.
    const char* refused[] = {"2026-02-29", "2026-13-01", "2026-00-10", "2026-04-31", "26-01-01",
                             "2026/01/01", "2026-1-01",  "",           "2026-01-01x", "0000-01-01"};
    for (const char* text : refused) {
        CalendarDay date;
        EXPECT_FALSE(ParseIsoDate(text, date)) << text;
    }
}
}  // namespace
