/*
 * Checks how ParseDayArgument turns a date, a word or a count of days back into a calendar day,
 * and what DayArgumentProblem says of a text that names none. Today is passed in with each call,
 * so no clock has to be fixed.
 */
#include "cli/day_argument.h"

#include <gtest/gtest.h>

#include <string>

#include "core/dates.h"

namespace {
TEST(DayArgument, NamesADayByItsDateOrCountedBackFromToday) {
    // The leap day decides some rows: 366 days back from 1 March 2028 is 1 March 2027, as 29
    // February 2028 lies between. Four digits are the limit, so -9999 is taken and -10000 is not.
    struct Case {
        const char* text;
        CalendarDay today;
        bool taken;
        const char* day;  // YYYY-MM-DD when taken
    } cases[] = {
        {"2027-01-14", {14, 1, 2027}, true, "2027-01-14"},
        {"2024-02-29", {14, 1, 2027}, true, "2024-02-29"},
        {"today", {14, 1, 2027}, true, "2027-01-14"},
        {"yesterday", {14, 1, 2027}, true, "2027-01-13"},
        {"yesterday", {1, 1, 2027}, true, "2026-12-31"},
        {"yesterday", {1, 3, 2028}, true, "2028-02-29"},
        {"-0", {14, 1, 2027}, true, "2027-01-14"},
        {"-2", {14, 1, 2027}, true, "2027-01-12"},
        {"-14", {14, 1, 2027}, true, "2026-12-31"},
        {"-366", {1, 3, 2028}, true, "2027-03-01"},
        {"-9999", {14, 1, 2027}, true, "1999-08-30"},
        // Anything else is no day.
        {"-10000", {14, 1, 2027}, false, ""},
        {"-", {14, 1, 2027}, false, ""},
        {"--2", {14, 1, 2027}, false, ""},
        {"+2", {14, 1, 2027}, false, ""},
        {"2", {14, 1, 2027}, false, ""},
        {"-2d", {14, 1, 2027}, false, ""},
        {"- 2", {14, 1, 2027}, false, ""},
        {"Today", {14, 1, 2027}, false, ""},
        {"tomorrow", {14, 1, 2027}, false, ""},
        {"", {14, 1, 2027}, false, ""},
        {"2027-02-29", {14, 1, 2027}, false, ""},
        {"2027-1-14", {14, 1, 2027}, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CalendarDay day;
        ASSERT_EQ(ParseDayArgument(c.text, c.today, day), c.taken);
        // The day is compared only when the text was taken; a refused text promises nothing about
        // it.
        if (c.taken) {
            EXPECT_EQ(IsoDate(day), c.day);
        }
    }
}

TEST(DayArgument, ItsProblemGivesTodayAsTheExample) {
    EXPECT_EQ(DayArgumentProblem("--date", "14.01.", {24, 12, 2026}),
              "--date 14.01.: no such date; write it YYYY-MM-DD, as 2026-12-24 for today, or today, yesterday or -N "
              "for N days ago");
}
}  // namespace
