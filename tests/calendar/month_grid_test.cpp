/*
 * Checks the calendar page by drawing it and reading back text, colours and brightness from the
 * screen model. A test fixes today with SetStoreDay, fills Data if marks are wanted, calls Draw,
 * then inspects the result through Row, Area and Screen().At, often asking CellOf where a day
 * lies. Today has to be set first, because the store's columns are counted from it: column 24 is
 * March 2024 only while today lies in that month. Screen columns and rows count from 1, but the
 * string Row returns is indexed from 0, hence the small offsets throughout.
 */
#include "calendar/month_grid.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/terminal_profile.h"
#include "core/store.h"
#include "tests/support/fake_graphics_terminal.h"
#include "tests/support/program_harness.h"
#include "tests/support/store_day.h"

namespace {
// Draw's ASSERT_EQ leaves only Draw itself when it fails; the calling test carries on and its
// screen checks run too.
class MonthGridTest : public ProgramTest {
protected:
    void Draw(Int16 month, Int16 year, EditMode mode) {
        // The empty key list means the drawing must finish without input: a wait for a key would
        // give an outcome other than Returned.
        ASSERT_EQ(Run({}, [&] {
                      DrawCalendar(month, year, mode);
                      return 0;
                  }),
                  Outcome::Returned);
    }
    // The columns of a row that belong to one grid column, from three before its first day.
    std::string Area(int row, int gridColumn) const { return Trimmed(Row(row).substr(23 * gridColumn + 3, 23)); }
};

TEST_F(MonthGridTest, PageWithinOneYearAndThirtyOneDaysFromSaturdayUseSixLines) {
    SetStoreDay(15, 3, 2024);
    Draw(9, 2023, TagMode);  // April to September 2023
    EXPECT_EQ(Trimmed(Row(1)), "                        Lunavue");
    EXPECT_EQ(Trimmed(Row(3)), std::string(37, ' ') + "2023");
    // The heading has 37 spaces before it, so "2023" starts in column 38 and column 37 is still
    // uncoloured.
    EXPECT_EQ(Screen().At(38, 3).background, 1);
    EXPECT_EQ(Screen().At(37, 3).background, 0);
    EXPECT_EQ(Trimmed(Row(5)), "             APRIL" + std::string(19, ' ') + "MAY" + std::string(19, ' ') + "JUNE");
    EXPECT_TRUE(Screen().At(14, 5).bright);
    // July 2023 begins on a Saturday: lower left, six week lines.
    const char* july[] = {
        "          JULY",
        "   Su Mo Tu We Th Fr Sa",
        "                      1",
        "    2  3  4  5  6  7  8",
        "    9 10 11 12 13 14 15",
        "   16 17 18 19 20 21 22",
        "   23 24 25 26 27 28 29",
        "   30 31",
    };
    // Eight rows from 13: the month's name, the weekday line and six week lines.
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(13 + i);
        EXPECT_EQ(Area(13 + i, 0), july[i]);
    }
    EXPECT_EQ(Trimmed(Row(13)), "             JULY                  AUGUST                SEPTEMBER");
    EXPECT_EQ(Trimmed(Row(21)), "");
}

// February 2026 starts on a Sunday and has 28 days, exactly four full weeks, so the seventh row
// compared, row 11, is empty.
TEST_F(MonthGridTest, PageAcrossTheTurnOfAYearAndAFebruaryOfFourLines) {
    SetStoreDay(22, 12, 2026);
    Draw(12, 2026, TagMode);
    EXPECT_EQ(Trimmed(Row(3)), std::string(37, ' ') + "2026");  // July to December: one year
    Draw(6, 2026, TagMode);  // January to June 2026
    const char* february[] = {
        "        FEBRUARY",
        "   Su Mo Tu We Th Fr Sa",
        "    1  2  3  4  5  6  7",
        "    8  9 10 11 12 13 14",
        "   15 16 17 18 19 20 21",
        "   22 23 24 25 26 27 28",
        "",
    };
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(5 + i);
        EXPECT_EQ(Area(5 + i, 1), february[i]);
    }
    Draw(12, 2025, TagMode);  // July to December 2025
    EXPECT_EQ(Trimmed(Row(3)), std::string(37, ' ') + "2025");
    // Today moves back to March 2024 so that the last page runs from October to March and its
    // heading needs both years.
    SetStoreDay(15, 3, 2024);
    Draw(3, 2024, TagMode);  // October 2023 to March 2024
    EXPECT_EQ(Trimmed(Row(3)), std::string(35, ' ') + "2023-2024");
    // "2023-2024" is nine characters after 35 spaces, so the colour covers columns 36 to 44.
    for (int column = 36; column <= 44; ++column) EXPECT_EQ(Screen().At(column, 3).background, 1) << column;
}

// Days beyond the month's length keep counting along its own grid and do not wrap into the next
// month. July 2023 ends on Monday the 31st in column 10, row 20; "32" lands one weekday right in
// column 13, and "38" a week below the 31st in row 21.
TEST_F(MonthGridTest, CellOfPlacesDaysPastTheEndOfTheirMonth) {
    SetStoreDay(15, 3, 2024);
    struct Case {
        Int16 day, month, year, column, row;
    } cases[] = {
        {1, 7, 2023, 25, 15},   {31, 7, 2023, 10, 20}, {32, 7, 2023, 13, 20}, {38, 7, 2023, 10, 21},
        {15, 3, 2024, 68, 17},  {1, 10, 2023, 7, 7},   {31, 3, 2024, 53, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.day << "/" << c.month << "/" << c.year);
        Int16 column = 0, row = 0;
        CellOf(c.day, c.month, c.year, column, row);
        EXPECT_EQ(column, c.column);
        EXPECT_EQ(row, c.row);
    }
}

// Each case puts one combination on a single day. A start's colour 4 beats both today and a day
// type, and a reading due beats today, while today beats a day type. Types 4 and 5 show as 5 and
// 6, so neither shares the start's colour.
TEST_F(MonthGridTest, MarksOfEachModeWithTheLaterOneWinning) {
    struct Day {
        Int16 start;
        double temperature;
        Int16 type;
    };
    struct Case {
        const char* what;
        Day day;
        EditMode mode;
        bool today;
        int background;
        bool bright;
    } cases[] = {
        {"plain", {0, 0, 0}, TagMode, false, 0, false},
        {"start in tag mode", {1, StartDayMark, 0}, TagMode, false, 4, false},
        {"start in temperature mode", {1, StartDayMark, 0}, TemperatureMode, false, 4, false},
        {"start in day-type mode", {1, StartDayMark, 3}, DayTypeMode, false, 4, false},
        {"reading due", {0, ReadingDue, 0}, TemperatureMode, false, 2, false},
        {"reading", {0, 36.55, 0}, TemperatureMode, false, 0, true},
        {"reading in tag mode", {0, 36.55, 0}, TagMode, false, 0, false},
        {"type 1", {0, 0, 1}, DayTypeMode, false, 1, false},
        {"type 4 is magenta", {0, 0, 4}, DayTypeMode, false, 5, false},
        {"type 5 is brown", {0, 0, 5}, DayTypeMode, false, 6, false},
        {"type due", {0, 0, TypeDue}, DayTypeMode, false, 0, true},
        {"type in temperature mode", {0, 0, 2}, TemperatureMode, false, 0, false},
        {"today", {0, 0, 0}, TagMode, true, 1, false},
        {"today covers its day type", {0, 0, 2}, DayTypeMode, true, 1, false},
        {"today with a reading due", {0, ReadingDue, 0}, TemperatureMode, true, 2, false},
        {"today with a reading", {0, 36.5, 0}, TagMode, true, 0, false},
        {"today tagged", {1, StartDayMark, 0}, TagMode, true, 4, false},
    };
    SetStoreDay(15, 3, 2024);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ClearData();
        // The 12th is used when today's mark must not interfere; both days have two digits, so
        // both cells of the number can be checked.
        Int16 day = c.today ? 15 : 12;
        Data.CycleStart(day, 24) = c.day.start;
        Data.Temperature(day, 24) = c.day.temperature;
        Data.DayType(day, 24) = c.day.type;
        Draw(3, 2024, c.mode);
        Int16 column, row;
        CellOf(day, 3, 2024, column, row);
        for (int x = column; x <= column + 1; ++x) {
            EXPECT_EQ(Screen().At(x, row).background, c.background);
            EXPECT_EQ(Screen().At(x, row).bright, c.bright);
        }
        EXPECT_EQ(Row(row).substr(column - 1, 2), std::to_string(day));
        // Drawing must put the text attributes back, or whatever is written next would inherit the
        // last mark's colour.
        EXPECT_EQ(Screen().Background(), 0);
        EXPECT_FALSE(Screen().Bright());
    }
}

// The September 2023 page has 15ths of its own, so matching today by day number alone would colour
// a cell here.
TEST_F(MonthGridTest, TodayIsMarkedOnlyOnTheLastPage) {
    SetStoreDay(15, 3, 2024);
    ClearData();
    Draw(9, 2023, TagMode);
    for (int row = 1; row <= 25; ++row)
        for (int column = 1; column <= 80; ++column)
            if (row != 3) {
                // Row 3 is left out because its year heading is coloured on every page.
                EXPECT_EQ(Screen().At(column, row).background, 0) << column << "," << row;
            }
}
// Where marks are shown, the blank column before a marked day tells what its colour does,
// so that no two marks look alike without colour (nor in the hues some eyes mix up: type
// 2 against type 5, type 1 against a start); the day's number and colour stay as they are.
TEST_F(MonthGridTest, WithMarksTheColumnBeforeAMarkedDayNamesTheMark) {
    TerminalProfile withMarks = ProfileFrom(nullptr, "xterm", nullptr, nullptr, "UTF-8");
    withMarks.marks = true;
    struct Case {
        const char* what;
        Int16 start;
        double temperature;
        Int16 type;
        EditMode mode;
        bool today;
        char marker;
        int background;
    } cases[] = {
        {"plain", 0, 0, 0, TagMode, false, ' ', 0},
        {"start", 1, StartDayMark, 0, TemperatureMode, false, '*', 4},
        {"start over its day type", 1, StartDayMark, 2, DayTypeMode, false, '*', 4},
        {"reading due", 0, ReadingDue, 0, TemperatureMode, false, '?', 2},
        {"reading", 0, 36.55, 0, TemperatureMode, false, ' ', 0},
        {"type 1", 0, 0, 1, DayTypeMode, false, '1', 1},
        {"type 2", 0, 0, 2, DayTypeMode, false, '2', 2},
        {"type 4", 0, 0, 4, DayTypeMode, false, '4', 5},
        {"type 5", 0, 0, 5, DayTypeMode, false, '5', 6},
        {"type due", 0, 0, TypeDue, DayTypeMode, false, ' ', 0},
        {"today", 0, 0, 0, TagMode, true, '>', 1},
        {"today over its day type", 0, 0, 3, DayTypeMode, true, '>', 1},
    };
    SetStoreDay(15, 3, 2024);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearData();
        // A midweek day and a Sunday of one week, the Sunday's marker in the month's margin.
        const std::vector<Int16> days = c.today ? std::vector<Int16>{15} : std::vector<Int16>{5, 3};
        for (Int16 day : days) {
            Data.CycleStart(day, 24) = c.start;
            Data.Temperature(day, 24) = c.temperature;
            Data.DayType(day, 24) = c.type;
        }
        // The days' row as it is drawn without marks, with the markers put in.
        Int16 column, row;
        // The 5th and the 3rd share a week line, so one row serves both days and still holds after
        // the loops below overwrite it.
        CellOf(days[0], 3, 2024, column, row);
        std::string expected;
        {
            // The inner block ends this guard's life before the one with marks is created.
            ProfileGuard profile(ProfileFrom(nullptr, "xterm", nullptr, nullptr, "UTF-8"));
            Draw(3, 2024, c.mode);
            expected = Row(row);
        }
        for (Int16 day : days) {
            CellOf(day, 3, 2024, column, row);
            // The marker belongs in screen column column - 1, which is index column - 2 of the
            // string. For Sunday the 3rd, column 53, that is index 51. It must be blank
            // beforehand, so a marker never covers other text.
            EXPECT_EQ(expected[column - 2], ' ');
            expected[column - 2] = c.marker;
        }
        ProfileGuard profile(withMarks);
        Draw(3, 2024, c.mode);
        // Comparing the whole row also catches markers beside unmarked days and any shifted
        // number.
        EXPECT_EQ(Row(row), expected);
        for (Int16 day : days) {
            SCOPED_TRACE("day " + std::to_string(day));
            CellOf(day, 3, 2024, column, row);
            EXPECT_EQ(Screen().At(column, row).background, c.background);
            // Only the number carries the colour; the marker's own cell keeps the plain
            // background.
            EXPECT_EQ(Screen().At(column - 1, row).background, 0);
        }
    }
}

}  // namespace
