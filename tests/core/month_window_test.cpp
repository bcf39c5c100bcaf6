/*
 * Checks the window of 24 months that ends with the current one, where column 24 is this month and
 * column 1 the month 23 back. Conversions between month and column, weekdays and day counts are
 * compared with fixed cases, and the two conversions also with each other. Results depend on the
 * store's day, so a test sets today before it asks, except for month lengths. ColumnOf and MonthOf
 * can also be given a clock reading, which then replaces the store's day.
 */
#include "core/month_window.h"

#include <gtest/gtest.h>

#include "tests/support/store_day.h"

namespace {
struct Today {
    Int16 day, month, year;
};

class MonthWindowTest : public ::testing::Test {
protected:
    static void SetToday(Today today) { SetStoreDay(today.day, today.month, today.year); }
};

TEST_F(MonthWindowTest, ColumnOfCountsMonthsBackFromTheCurrentOne) {
    struct Case {
        Today today;
        Int16 month, year, column;
    } cases[] = {
        {{15, 3, 2024}, 3, 2024, 24},  {{15, 3, 2024}, 3, 2023, 12}, {{15, 3, 2024}, 4, 2022, 1},
        {{15, 3, 2024}, 3, 2022, 0},   {{15, 3, 2024}, 4, 2024, 25}, {{1, 12, 2024}, 1, 2025, 25},
        {{31, 1, 2024}, 12, 2023, 23}, {{31, 1, 2024}, 2, 2022, 1},
    };
    // The column is 24 less the months back: from March 2024, March 2023 lies 12 back and gives
    // 12. Months outside the window are not clamped, so March 2022 gives 0 and April 2024 gives
    // 25.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.month << "/" << c.year << " seen from " << c.today.month << "/"
                                        << c.today.year);
        SetToday(c.today);
        EXPECT_EQ(ColumnOf(c.month, c.year), c.column);
        // Given a reading, the store's day plays no part.
        const ClockReading now = Data.WindowDay;
        // Moves the store's day far off, so that a call ignoring its reading would show: March
        // 2024 seen from June 2030 would be column -51.
        SetToday({1, 6, 2030});
        EXPECT_EQ(ColumnOf(c.month, c.year, now), c.column);
    }
}

TEST_F(MonthWindowTest, MonthOfIsTheInverseOfColumnOfOverTheWholeWindow) {
    struct Case {
        Int16 column, month, year;
    } januaryCases[] = {{24, 1, 2024}, {23, 12, 2023}, {12, 1, 2023}, {1, 2, 2022}};
    // With January as today, the first step back already crosses a year end: column 23 is December
    // 2023.
    SetToday({10, 1, 2024});
    for (const auto& c : januaryCases) {
        SCOPED_TRACE(c.column);
        Int16 month = 0, year = 0;
        MonthOf(c.column, month, year);
        EXPECT_EQ(month, c.month);
        EXPECT_EQ(year, c.year);
        const ClockReading now = Data.WindowDay;
        SetToday({1, 6, 2030});
        // Cleared so that the results of the first call cannot pass for those of the second.
        month = year = 0;
        MonthOf(c.column, month, year, now);
        EXPECT_EQ(month, c.month);
        EXPECT_EQ(year, c.year);
        // The day is set once before the loop, so it must be put back for the next case.
        SetToday({10, 1, 2024});
    }
    // Where the year changes within the window depends on today's month, so all twelve are tried.
    for (Int16 todayMonth = 1; todayMonth <= 12; ++todayMonth) {
        SetToday({1, todayMonth, 2025});
        for (Int16 column = 1; column <= 24; ++column) {
            SCOPED_TRACE(testing::Message() << "today month " << todayMonth << ", column " << column);
            Int16 month = 0, year = 0;
            MonthOf(column, month, year);
            EXPECT_GE(month, 1);
            EXPECT_LE(month, 12);
            EXPECT_EQ(ColumnOf(month, year), column);
        }
    }
}

TEST_F(MonthWindowTest, DaysInMonthCountsEveryFourthYearAsLeap) {
    struct Case {
        Int16 month, year, days;
    } cases[] = {{2, 2024, 29}, {2, 2023, 28}, {2, 1900, 29}, {2, 2100, 29}, {1, 2023, 31}, {4, 2023, 30},
                 {6, 2023, 30}, {7, 2023, 31}, {8, 2023, 31}, {9, 2023, 30}, {11, 2023, 30}, {12, 2023, 31}};
    // Century years get no exception here: 1900 and 2100 both expect 29 days in February.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.month << "/" << c.year);
        EXPECT_EQ(DaysInMonth(c.month, c.year), c.days);
    }
}

TEST_F(MonthWindowTest, WeekdayOfCountsFromTodaysWeekday) {
    struct Case {
        Today today;
        Int16 day, month, year, weekday;
    } cases[] = {
        {{15, 3, 2024}, 15, 3, 2024, 5},  // today itself: Friday
        {{15, 3, 2024}, 10, 1, 2024, 3},  {{15, 3, 2024}, 20, 3, 2024, 3},  // later this month
        {{15, 3, 2024}, 29, 2, 2024, 4},  {{15, 3, 2024}, 1, 4, 2022, 5},   // first day of the window
        {{22, 12, 2026}, 31, 1, 2025, 5}, {{22, 12, 2026}, 1, 2, 2025, 6},
        {{1, 1, 2025}, 31, 12, 2024, 2},
    };
    // Monday counts as 1. From Friday 15 March 2024, 10 January lies 65 days back, which is nine
    // weeks and two days, so 5 becomes 3.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.day << "/" << c.month << "/" << c.year);
        SetToday(c.today);
        EXPECT_EQ(WeekdayOf(c.day, c.month, c.year), c.weekday);
    }
}

TEST_F(MonthWindowTest, DaysBetweenWalksWholeMonthsInBetween) {
    struct Case {
        Int16 d1, m1, y1, d2, m2, y2, days;
    } cases[] = {
        {5, 3, 2024, 5, 3, 2024, 0},   {25, 1, 2024, 3, 3, 2024, 38}, {31, 1, 2024, 1, 2, 2024, 1},
        {28, 2, 2023, 1, 3, 2023, 1},  {1, 4, 2022, 15, 3, 2024, 714}, {20, 12, 2023, 17, 1, 2024, 28},
        {10, 3, 2024, 31, 3, 2024, 21},
    };
    // Puts every date of the cases inside the window; 1 April 2022 is its first day.
    SetToday({15, 3, 2024});
    // The count leaves out the first day and includes the last: 25 January to 3 March 2024 is 6 +
    // 29 + 3 = 38.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.d1 << "/" << c.m1 << "/" << c.y1 << " to " << c.d2 << "/" << c.m2
                                        << "/" << c.y2);
        EXPECT_EQ(DaysBetween(c.d1, c.m1, c.y1, c.d2, c.m2, c.y2), c.days);
    }
}
}  // namespace
