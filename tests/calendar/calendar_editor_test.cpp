#include "calendar/calendar_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calendar/month_grid.h"
#include "core/month_window.h"
#include "core/store.h"
#include "core/store_invariants.h"
#include "tests/support/program_harness.h"
#include "tests/support/store_day.h"

namespace {
constexpr int Up = 72, Down = 80, Left = 75, Right = 77;
constexpr int CtrlN = 14, CtrlP = 16, CtrlQ = 17;

struct Date {
    Int16 day, month, year;
};

std::ostream& operator<<(std::ostream& out, const Date& date) {
    return out << date.month << "/" << date.day << "/" << date.year;
}

const char* KeyName(int code) {
    switch (code) {
        case Up:
            return "up";
        case Down:
            return "down";
        case Left:
            return "left";
        case Right:
            return "right";
        default:
            return "other";
    }
}

// With today 15 June 2015 the last page holds January to March 2015 above and April to
// June below. In 2015 January begins on a Thursday, February and March on a Sunday,
// April on a Wednesday, May on a Friday, June on a Monday.
TEST(CursorMovement, FollowsTheFourRulesAndStopsAtThePageEdges) {
    SetStoreDay(15, 6, 2015);
    struct Case {
        Date from;
        int key;
        Date to;
    } cases[] = {
        // Up: a week back, else into the last week of the month above, same weekday.
        {{20, 2, 2015}, Up, {13, 2, 2015}},
        {{20, 2, 2015}, '8', {13, 2, 2015}},
        {{5, 2, 2015}, Up, {5, 2, 2015}},   // first week of an upper-row month
        {{3, 4, 2015}, Up, {30, 1, 2015}},  // a Friday: January's last Friday
        {{1, 5, 2015}, Up, {27, 2, 2015}},
        {{7, 6, 2015}, Up, {29, 3, 2015}},
        // Down: a week on, else into the first week of the month below, same weekday.
        {{1, 6, 2015}, Down, {8, 6, 2015}},
        {{1, 6, 2015}, '2', {8, 6, 2015}},
        {{28, 2, 2015}, Down, {2, 5, 2015}},
        {{26, 3, 2015}, Down, {4, 6, 2015}},
        {{24, 6, 2015}, Down, {24, 6, 2015}},  // last week of a lower-row month
        // Left: the day before, else the rightmost day of the same line to the left.
        {{13, 1, 2015}, Left, {12, 1, 2015}},
        {{13, 1, 2015}, '4', {12, 1, 2015}},
        {{4, 1, 2015}, Left, {4, 1, 2015}},  // a Sunday in the left column
        {{1, 1, 2015}, Left, {1, 1, 2015}},  // a 1st in the left column
        {{1, 4, 2015}, Left, {1, 4, 2015}},
        {{8, 2, 2015}, Left, {10, 1, 2015}},  // same line there
        {{1, 2, 2015}, Left, {3, 1, 2015}},
        {{3, 5, 2015}, Left, {11, 4, 2015}},   // the line lies one lower there
        {{24, 5, 2015}, Left, {30, 4, 2015}},  // ... and is April's last
        {{31, 5, 2015}, Left, {30, 4, 2015}},  // April has no 31st
        {{29, 3, 2015}, Left, {28, 2, 2015}},
        // Right: the day after, else the leftmost day of the same line to the right.
        {{2, 1, 2015}, Right, {3, 1, 2015}},
        {{2, 1, 2015}, '6', {3, 1, 2015}},
        {{3, 1, 2015}, Right, {1, 2, 2015}},    // a Saturday, same line there
        {{31, 1, 2015}, Right, {22, 2, 2015}},  // the line ends before a 29th: last Sunday
        {{4, 4, 2015}, Right, {1, 5, 2015}},    // May's first line is April's second
        {{11, 4, 2015}, Right, {3, 5, 2015}},
        {{31, 5, 2015}, Right, {28, 6, 2015}},  // May's sixth line: June's last
        {{28, 3, 2015}, Right, {28, 3, 2015}},  // a Saturday in the right column
        {{31, 3, 2015}, Right, {31, 3, 2015}},  // a last day in the right column
        {{30, 6, 2015}, Right, {30, 6, 2015}},
        // Keys that do not move.
        {{20, 2, 2015}, 13, {20, 2, 2015}},
        {{20, 2, 2015}, 'h', {20, 2, 2015}},  // the editor upper-cases before it looks up
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " " << KeyName(c.key) << " (" << c.key << ")");
        CalendarCursor moved = MoveCursorByKey({c.from.day, ColumnOf(c.from.month, c.from.year)}, c.key);
        Int16 month, year;
        MonthOf(moved.Column, month, year);
        EXPECT_EQ(moved.Day, c.to.day);
        EXPECT_EQ(month, c.to.month);
        EXPECT_EQ(year, c.to.year);
    }
}

class CalendarEditorTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        CopyPages();
    }
    Outcome Edit(EditMode mode, const std::vector<int>& keys) {
        return Run(keys, [mode] {
            EditCalendar(mode);
            return 0;
        });
    }
    static void Tag(Date date) {
        Int16 column = ColumnOf(date.month, date.year);
        Data.CycleStart(date.day, column) = 1;
        Data.Temperature(date.day, column) = StartDayMark;
        Data.HaveCycleData = true;
    }
    // The text cursor, where the editor waits for the next key, stands on this day.
    void ExpectCursorOn(Date date) const {
        Int16 column, row;
        CellOf(date.day, date.month, date.year, column, row);
        EXPECT_EQ(Screen().CursorColumn(), column);
        EXPECT_EQ(Screen().CursorRow(), row);
    }
    const Cell& CellAt(Date date) const {
        Int16 column, row;
        CellOf(date.day, date.month, date.year, column, row);
        return Screen().At(column, row);
    }
};

// Today is Friday 15 March 2024; page 4 runs from October 2023 to March 2024.
TEST_F(CalendarEditorTest, OpensOnTodayWithTheKeyHelpOfItsMode) {
    struct Case {
        EditMode mode;
        const char* action;
    } cases[] = {{TagMode, "tag/untag day"}, {TemperatureMode, "enter temp."}, {DayTypeMode, "day type"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        ASSERT_EQ(Edit(c.mode, {}), Outcome::WaitingForKey);
        EXPECT_EQ(Trimmed(Row(3)), std::string(35, ' ') + "2023-2024");
        EXPECT_EQ(Trimmed(Row(24)), std::string("   -> Use arrow keys to move around       Enter/<5> -> ") + c.action);
        EXPECT_EQ(Trimmed(Row(25)), "^P -> prev. months   ^N -> succ. months   ^Q -> input finished    ? -> help");
        for (int column : {2, 23, 44, 67}) EXPECT_TRUE(Screen().At(column, 25).bright) << column;
        for (int column : {11, 15, 43, 47, 50}) EXPECT_TRUE(Screen().At(column, 24).bright) << column;
        for (int column : {1, 3, 16, 42, 48, 49, 56}) EXPECT_FALSE(Screen().At(column, 24).bright) << column;
        EXPECT_EQ(Screen().Background(), 0);
        EXPECT_FALSE(Screen().Bright());
        ExpectCursorOn({15, 3, 2024});
        EXPECT_EQ(CellAt({15, 3, 2024}).background, 1);  // today
    }
}

TEST_F(CalendarEditorTest, KeysReachTheEditorAsTheTableSays) {
    struct Case {
        const char* what;
        std::vector<int> keys;
        Date cursor;
        const char* yearHeading;
    } cases[] = {
        {"up arrow", Extended(Up), {8, 3, 2024}, "2023-2024"},
        {"h", Keys("h"), {8, 3, 2024}, "2023-2024"},
        {"H", Keys("H"), {8, 3, 2024}, "2023-2024"},
        {"8", Keys("8"), {8, 3, 2024}, "2023-2024"},
        {"down arrow", Extended(Down), {22, 3, 2024}, "2023-2024"},
        {"p", Keys("p"), {22, 3, 2024}, "2023-2024"},
        {"2", Keys("2"), {22, 3, 2024}, "2023-2024"},
        {"left arrow", Extended(Left), {14, 3, 2024}, "2023-2024"},
        {"k", Keys("k"), {14, 3, 2024}, "2023-2024"},
        {"4", Keys("4"), {14, 3, 2024}, "2023-2024"},
        {"right arrow", Extended(Right), {16, 3, 2024}, "2023-2024"},
        {"m", Keys("m"), {16, 3, 2024}, "2023-2024"},
        {"6", Keys("6"), {16, 3, 2024}, "2023-2024"},
        {"ignored keys", Keys("xZ\x1b.0") + Extended(59) + std::vector<int>{8}, {15, 3, 2024}, "2023-2024"},
        {"Ctrl-P: last day of the previous page", {CtrlP}, {30, 9, 2023}, "2023"},
        {"Alt-Q acts as Ctrl-P", Extended(16), {30, 9, 2023}, "2023"},
        {"Ctrl-N: first day of the next page's last month", {CtrlP, CtrlN}, {1, 3, 2024}, "2023-2024"},
        {"Ctrl-N on page 4 does nothing", {CtrlN}, {15, 3, 2024}, "2023-2024"},
        {"Ctrl-P on page 1 does nothing", {CtrlP, CtrlP, CtrlP, CtrlP}, {30, 9, 2022}, "2022"},
        {"page 1, then page 2", {CtrlP, CtrlP, CtrlP, CtrlN}, {1, 3, 2023}, "2022-2023"},
        {"up into the month above", {CtrlP, Up, Up, Up, Up, Up}, {24, 6, 2023}, "2023"},
        {"stops at the top of the page", {CtrlP, Up, Up, Up, Up, Up, Up, Up, Up, Up}, {3, 6, 2023}, "2023"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(Edit(TagMode, c.keys), Outcome::WaitingForKey);
        ExpectCursorOn(c.cursor);
        std::string heading = c.yearHeading;
        EXPECT_EQ(Trimmed(Row(3)), std::string(heading.size() == 4 ? 37 : 35, ' ') + heading);
    }
}

TEST_F(CalendarEditorTest, FinishesOnlyWithPlausibleCycleLengths) {
    struct Case {
        const char* what;
        std::vector<Date> starts;
        bool finishes;
    } cases[] = {
        {"no tag", {}, true},
        {"one tag", {{1, 3, 2024}}, true},
        {"14 days", {{1, 3, 2024}, {15, 3, 2024}}, false},
        {"15 days", {{1, 3, 2024}, {16, 3, 2024}}, true},
        {"40 days", {{1, 1, 2024}, {10, 2, 2024}}, true},
        {"41 days", {{1, 1, 2024}, {11, 2, 2024}}, false},
        {"one of three", {{1, 11, 2023}, {29, 11, 2023}, {1, 2, 2024}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ResetStore();
        for (Date start : c.starts) Tag(start);
        std::string warning;
        device_.onPresent = [&](const ScreenModel& screen) {
            if (warning.empty() && screen.RowText(21).find("One/Some") != std::string::npos)
                warning = screen.RowText(21);
        };
        // One step left first, to see that the editor goes on from where the cursor was.
        Outcome outcome = Edit(TagMode, {Left, CtrlQ});
        EXPECT_EQ(outcome, c.finishes ? Outcome::Returned : Outcome::WaitingForKey);
        EXPECT_EQ(Data.CycleCount, c.starts.size() < 2 ? 0 : static_cast<Int16>(c.starts.size() - 1));
        if (c.finishes) {
            EXPECT_EQ(warning, "");
            continue;
        }
        EXPECT_EQ(Trimmed(warning), "  One/Some of your cycle lengths are too far from reality.  Please check it!");
        EXPECT_EQ(device_.SleptMs(), 3000);
        EXPECT_EQ(Trimmed(Row(21)), "");
        ExpectCursorOn({14, 3, 2024});  // editing goes on where it was
    }
    device_.onPresent = nullptr;
    // Alt-W shares Ctrl-Q's code.
    ResetStore();
    EXPECT_EQ(Edit(TagMode, Extended(17)), Outcome::Returned);
}

// A real cycle over 40 days is warned of once and taken by a second Ctrl-Q with the same
// tags; one under 15 days never is, and a tag changed in between is warned of afresh.
TEST_F(CalendarEditorTest, ASecondCtrlQTakesCyclesOverFortyDays) {
    constexpr int Enter = 13;
    struct Case {
        const char* what;
        EditMode mode;
        std::vector<Date> starts;
        std::vector<int> keys;
        bool finishes;
    } cases[] = {
        {"a 177-day gap, twice", TagMode, {{20, 9, 2023}, {15, 3, 2024}}, {CtrlQ, CtrlQ}, true},
        {"28 and 64 days, twice", TagMode, {{1, 11, 2023}, {29, 11, 2023}, {1, 2, 2024}}, {CtrlQ, CtrlQ}, true},
        {"a 177-day gap, once", TagMode, {{20, 9, 2023}, {15, 3, 2024}}, {CtrlQ}, false},
        {"14 days, twice", TagMode, {{1, 3, 2024}, {15, 3, 2024}}, {CtrlQ, CtrlQ}, false},
        {"14 and 64 days, twice", TagMode, {{1, 1, 2024}, {15, 1, 2024}, {19, 3, 2024}}, {CtrlQ, CtrlQ}, false},
        // Today tagged, then the tag taken back between the two: the tags are not those warned of.
        {"a tag changed between", TagMode, {{20, 9, 2023}, {1, 2, 2024}}, {CtrlQ, Enter, CtrlQ}, false},
        {"the temperature pass after it", TemperatureMode, {{20, 9, 2023}, {15, 3, 2024}}, {CtrlQ}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetStore();
        for (Date start : c.starts) Tag(start);
        EXPECT_EQ(Edit(c.mode, c.keys), c.finishes ? Outcome::Returned : Outcome::WaitingForKey);
    }
}

TEST_F(CalendarEditorTest, TaggingReplacesAReadingAndUntaggingLeavesNothing) {
    Data.Temperature(12, 24) = 36.7;
    Data.Temperature(13, 24) = ReadingDue;
    // Left thrice to the 12th, tag; right, tag the 13th; untag the 13th, untag the 12th.
    struct Step {
        std::vector<int> keys;
        double twelfth, thirteenth;
        int twelfthColour, thirteenthColour;
        bool haveCycleData;
    } steps[] = {
        {{Left, Left, Left, 13}, StartDayMark, ReadingDue, 4, 0, true},
        {{Right, '5'}, StartDayMark, StartDayMark, 4, 4, true},
        {{13}, StartDayMark, 0.0, 4, 0, true},
        {{Left, 13}, 0.0, 0.0, 0, 0, false},
    };
    std::vector<int> script;
    for (const auto& step : steps) {
        script = script + step.keys;
        SCOPED_TRACE(script.size());
        Data.Temperature(12, 24) = 36.7;
        Data.Temperature(13, 24) = ReadingDue;
        Data.CycleStart(12, 24) = Data.CycleStart(13, 24) = 0;
        Data.HaveCycleData = false;
        ASSERT_EQ(Edit(TagMode, script), Outcome::WaitingForKey);
        EXPECT_EQ(Data.Temperature(12, 24), step.twelfth);
        EXPECT_EQ(Data.Temperature(13, 24), step.thirteenth);
        EXPECT_EQ(Data.CycleStart(12, 24), step.twelfth == StartDayMark ? 1 : 0);
        EXPECT_EQ(CellAt({12, 3, 2024}).background, step.twelfthColour);
        EXPECT_EQ(CellAt({13, 3, 2024}).background, step.thirteenthColour);
        EXPECT_EQ(Data.HaveCycleData, step.haveCycleData);
    }
    // A day after today can be tagged too, and the store keeps its promises throughout.
    ResetStore();
    ASSERT_EQ(Edit(TagMode, {Right, 13}), Outcome::WaitingForKey);
    EXPECT_EQ(Data.CycleStart(16, 24), 1);
    EXPECT_EQ(StoreInvariantViolation(), nullptr);
    ResetStore();
    ASSERT_EQ(Edit(TagMode, {Right, 13, Down, 13, Up, 13}), Outcome::WaitingForKey);
    EXPECT_EQ(Data.CycleStart(16, 24), 0);
    EXPECT_EQ(Data.CycleStart(23, 24), 1);
    EXPECT_EQ(StoreInvariantViolation(), nullptr);
}

TEST_F(CalendarEditorTest, HelpShowsThePageOfTheModeAndReturnsToToday) {
    WriteFile("Tag.txt", "Tag page\r\n");
    WriteFile("Temp.txt", "Temp page\r\n");
    WriteFile("Descrip.txt", "Descrip page\r\n");
    struct Case {
        EditMode mode;
        std::vector<int> help;
        const char* page;
    } cases[] = {
        {TagMode, Keys("?"), "Tag page"},
        {TemperatureMode, Keys("?"), "Temp page"},
        {DayTypeMode, Extended(63), "Descrip page"},  // F5
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        std::string shown;
        int shownBackground = -1;
        device_.onPresent = [&](const ScreenModel& screen) {
            if (screen.RowText(25).find("Press Return") != std::string::npos) {
                shown = Trimmed(screen.RowText(1));
                shownBackground = screen.At(1, 1).background;
            }
        };
        ASSERT_EQ(Edit(c.mode, std::vector<int>{CtrlP, CtrlP, Left} + c.help + Keys("\r")), Outcome::WaitingForKey);
        EXPECT_EQ(shown, c.page);
        EXPECT_EQ(shownBackground, 1);
        EXPECT_EQ(Trimmed(Row(3)), std::string(35, ' ') + "2023-2024");
        ExpectCursorOn({15, 3, 2024});
        EXPECT_EQ(Screen().At(1, 1).background, 0);
    }
    // Without the page the user is told so over the calendar, and the editor goes on.
    RemoveFile("Tag.txt");
    std::string message;
    device_.onPresent = [&](const ScreenModel& screen) {
        if (message.empty() && screen.RowText(18).find("File not") != std::string::npos)
            message = Trimmed(screen.RowText(18));
    };
    ASSERT_EQ(Edit(TagMode, std::vector<int>{CtrlP, '?'}), Outcome::WaitingForKey);
    EXPECT_EQ(message.substr(0, 19), "  File not on disc.");
    ExpectCursorOn({15, 3, 2024});
    EXPECT_EQ(Trimmed(Row(3)), std::string(35, ' ') + "2023-2024");
}

TEST_F(CalendarEditorTest, EnterActsOnlyOnDaysOpenInTheMode) {
    Data.Temperature(14, 24) = ReadingDue;
    Tag({13, 3, 2024});
    struct Case {
        const char* what;
        EditMode mode;
        std::vector<int> keys;
        int promptRow;
        bool prompted;
    } cases[] = {
        {"reading due", TemperatureMode, {Left, 13}, 22, true},
        {"no reading expected", TemperatureMode, {13}, 22, false},
        {"start day", TemperatureMode, {Left, Left, '5'}, 22, false},
        {"no day type possible", DayTypeMode, {Left, 13}, 21, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(Edit(c.mode, c.keys), Outcome::WaitingForKey);
        bool prompted =
            Row(c.promptRow).find(c.mode == TemperatureMode ? "Body temperature" : "Day type for") != std::string::npos;
        EXPECT_EQ(prompted, c.prompted);
    }
}

// A later start can carry a day type: its cell takes the type's colour at once and turns
// red again only when the page is drawn anew.
TEST_F(CalendarEditorTest, DayTypeOnALaterStartShowsUntilThePageIsRedrawn) {
    Tag({1, 2, 2024});
    Tag({1, 3, 2024});
    Data.DayType(1, 24) = TypeDue;
    Data.Description[2].Assign("CRAMPS");
    // From Friday the 15th up twice to the 1st, and type 2 there.
    std::vector<int> typeTheFirst = std::vector<int>{Up, Up} + Keys("\r2\r");
    ASSERT_EQ(Edit(DayTypeMode, typeTheFirst), Outcome::WaitingForKey);
    EXPECT_EQ(Data.DayType(1, 24), 2);
    EXPECT_EQ(CellAt({1, 3, 2024}).background, 2);
    EXPECT_EQ(Trimmed(Row(21)).substr(34), "3/1/2024 is categorized as : CRAMPS");
    ASSERT_EQ(Edit(DayTypeMode, typeTheFirst + std::vector<int>{CtrlN}), Outcome::WaitingForKey);
    EXPECT_EQ(CellAt({1, 3, 2024}).background, 2);  // Ctrl-N on page 4 draws nothing
    ASSERT_EQ(Edit(DayTypeMode, typeTheFirst + std::vector<int>{CtrlP, CtrlN}), Outcome::WaitingForKey);
    EXPECT_EQ(CellAt({1, 3, 2024}).background, 4);
}
}  // namespace
