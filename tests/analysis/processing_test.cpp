/*
 * Fills the store with chosen cycles, runs ProcessData through the program harness and reads the
 * answers back from the text screen. A test first sets the store's day, then lets TagCycles
 * rebuild the data and the cycle lengths, and only then processes, because the lengths must exist
 * before the run. Rows 20 to 25 hold the table with its calendar and temperature answers. The last
 * test goes through the main loop instead, to follow the keys from the table back to the menu.
 */
#include <gtest/gtest.h>

#include "analysis/cycle_lengths.h"
#include "core/month_window.h"
#include "core/store.h"
#include "results/results_screen.h"
#include "shell/program.h"
#include "tests/support/program_harness.h"
#include "tests/support/store_day.h"

namespace {
struct Date {
    Int16 day, month, year;
};

// Walks one day at a time, so month ends, leap days and the turn of the year come from
// DaysInMonth: 19 October 2023 and 27 days give 15 November. Zero days return the date unchanged.
Date Advance(Date date, int days) {
    for (int i = 0; i < days; ++i) {
        if (date.day < DaysInMonth(date.month, date.year)) {
            ++date.day;
        } else {
            date.day = 1;
            date.month = static_cast<Int16>(date.month % 12 + 1);
            if (date.month == 1) ++date.year;
        }
    }
    return date;
}

// Tags a start on first and after each length in turn; with readings, each complete
// cycle gets 36.4 up to its 13th day and 36.7 after, so its shift day is 13.
void TagCycles(Date first, std::initializer_list<int> lengths, bool readings) {
    // Starts from empty data, so a test may call this twice without keeping the earlier cycles.
    ClearData();
    Date start = first;
    auto tag = [](Date date) {
        Data.CycleStart(date.day, ColumnOf(date.month, date.year)) = 1;
        Data.Temperature(date.day, ColumnOf(date.month, date.year)) = StartDayMark;
    };
    tag(start);
    for (int length : lengths) {
        if (readings) {
            // n counts days after the start and stops short of length, so neither start's mark is
            // overwritten. The cycle in progress gets no readings.
            for (int n = 1; n < length; ++n) {
                Date day = Advance(start, n);
                Data.Temperature(day.day, ColumnOf(day.month, day.year)) = n <= 13 ? 36.4 : 36.7;
            }
        }
        start = Advance(start, length);
        tag(start);
    }
    Data.HaveCycleData = true;
    Data.HaveTemperatures = readings;
    // Comes last because the lengths are derived from the tagged starts.
    BuildCycleLengths();
}

class ResultsTest : public ProgramTest {
protected:
    // Without keys the run stops at its first wait for one, which leaves the finished table on the
    // screen to be read.
    Outcome Process(const std::vector<int>& keys = {}) {
        return Run(keys, [] {
            ProcessData();
            return 0;
        });
    }
    void ExpectTable(const char* row22, const char* row23, const char* row24, const char* row25) {
        EXPECT_EQ(Row(20), "          Questions adressed          Calendar Method         Temperature Method");
        EXPECT_EQ(Row(21), "          ------------------          ---------------         ------------------");
        EXPECT_EQ(Trimmed(Row(22)), row22);
        EXPECT_EQ(Trimmed(Row(23)), row23);
        EXPECT_EQ(Trimmed(Row(24)), row24);
        EXPECT_EQ(Trimmed(Row(25)), row25);
    }
};

// The starts run from 19 October to 10 March. The mean is 143 / 5 = 28.6, and 29 days after 10
// March is 8 April; ovulation lies 14 to 10 days before that. The fertile phase runs from shortest
// less 20 to longest less 11: 26 - 20 = 6 and 31 - 11 = 20 days after 10 March.
TEST_F(ResultsTest, FiveCyclesOfTheWorkedExample) {
    SetStoreDay(15, 3, 2024);
    TagCycles({19, 10, 2023}, {27, 29, 31, 26, 30}, false);
    ASSERT_EQ(Data.CycleCount, 5);
    ASSERT_EQ(Process(), Outcome::WaitingForKey);
    ExpectTable("Average length of menstrual cycle:     28.60 days                   -",
                "Probable day of ovulation        :     btw 3/25 & 3/29",
                "Probable beginning of next cycle :     4/8 +- 2 days",
                "Pot. fertile phase of next cycle :     btw 3/16 & 3/30");
    // The row text counts from 0 but At counts columns from 1, so this is the cell At(69, 22)
    // checked below.
    EXPECT_EQ(Row(22)[68], '-');
    // Header bright; labels normal; the answers bright.
    EXPECT_TRUE(Screen().At(11, 20).bright);
    EXPECT_FALSE(Screen().At(1, 22).bright);
    EXPECT_FALSE(Screen().At(11, 21).bright);
    EXPECT_TRUE(Screen().At(40, 22).bright);
    EXPECT_TRUE(Screen().At(69, 22).bright);
    EXPECT_TRUE(Screen().At(40, 25).bright);
    // The calendar above: the last page, with the latest start in red and today in blue.
    EXPECT_EQ(Trimmed(Row(1)), "                        Lunavue");
    EXPECT_EQ(Trimmed(Row(3)), std::string(35, ' ') + "2023-2024");
    EXPECT_EQ(Row(5).substr(12, 7), "OCTOBER");
    EXPECT_EQ(Screen().At(53, 17).background, 4);  // Sunday 10 March
    EXPECT_EQ(Screen().At(68, 17).background, 1);  // Friday 15 March, today
}

TEST_F(ResultsTest, OneCycleHasNoSpreadAndTemperatureCellsNeedAShift) {
    SetStoreDay(15, 3, 2024);
    TagCycles({10, 2, 2024}, {29}, false);
    ASSERT_EQ(Process(), Outcome::WaitingForKey);
    ExpectTable("Average length of menstrual cycle:     29.00 days                   -",
                "Probable day of ovulation        :     btw 3/25 & 3/29",
                "Probable beginning of next cycle :     4/8 +- 0 days",
                "Pot. fertile phase of next cycle :     btw 3/19 & 3/28");

    // Readings declared but no shift (the readings stay flat): still no temperature cells.
    TagCycles({10, 2, 2024}, {29}, false);
    // Set after TagCycles, which has just put the flag to false.
    Data.HaveTemperatures = true;
    ASSERT_EQ(Process(), Outcome::WaitingForKey);
    EXPECT_EQ(Trimmed(Row(23)), "Probable day of ovulation        :     btw 3/25 & 3/29");
}

// Mean length 28.6 less luteal mean 15.6 puts ovulation 13 days after 10 March; 13 -+ 1.52 rounds
// to 11 and 15, hence 21 and 25 March.
TEST_F(ResultsTest, TemperatureColumnWhenShiftsAreFound) {
    SetStoreDay(15, 3, 2024);
    TagCycles({19, 10, 2023}, {27, 29, 31, 26, 30}, true);
    ASSERT_EQ(Process(), Outcome::WaitingForKey);
    // Luteal lengths 14, 16, 18, 13, 17: mean 15.6, spread about 1.52.
    ExpectTable("Average length of menstrual cycle:     28.60 days                   -",
                "Probable day of ovulation        :     btw 3/25 & 3/29        btw 3/21 & 3/25",
                "Probable beginning of next cycle :     4/8 +- 2 days",
                "Pot. fertile phase of next cycle :     btw 3/16 & 3/30        btw 3/18 & 3/26");
    EXPECT_TRUE(Screen().At(63, 23).bright);
}

// The latest start is 7 December, so 28 days on crosses into January while the ovulation and
// fertile days stay in December.
TEST_F(ResultsTest, NextStartInTheFollowingYear) {
    SetStoreDay(20, 12, 2024);
    TagCycles({9, 11, 2024}, {28}, false);
    ASSERT_EQ(Process(), Outcome::WaitingForKey);
    ExpectTable("Average length of menstrual cycle:     28.00 days                   -",
                "Probable day of ovulation        :     btw 12/21 & 12/25",
                "Probable beginning of next cycle :     1/4 +- 0 days",
                "Pot. fertile phase of next cycle :     btw 12/15 & 12/24");
}

TEST_F(ResultsTest, WithoutACompleteCycleOnlyTheMessageShows) {
    SetStoreDay(15, 3, 2024);
    TagCycles({10, 3, 2024}, {}, false);
    ASSERT_EQ(Process(), Outcome::WaitingForKey);
    EXPECT_EQ(Trimmed(Row(22)), "   Not enough data has been entered to process!");
    EXPECT_EQ(Trimmed(Row(23)), "   Press any key to continue.");
    EXPECT_TRUE(Screen().At(4, 23).bright);
    // The lone start is still in the store after the message.
    EXPECT_EQ(Data.CycleStart(10, 24), 1);
}

TEST_F(ResultsTest, TheKeyThatLeavesTheResultsActsOnTheMenu) {
    SetStoreDay(15, 3, 2024);
    TagCycles({10, 2, 2024}, {29}, false);
    int tables = 0;
    // Counts screens presented with the table's heading. One table may be presented more than
    // once, so the check below is a lower bound.
    device_.onPresent = [&](const ScreenModel& screen) {
        if (screen.RowText(20).find("Questions adressed") != std::string::npos) ++tables;
    };
    // P shows the table; P again shows it anew; Q leaves it and ends the program once Y
    // confirms that the records, never saved, may go.
    ASSERT_EQ(Run(Keys("PPQy"),
                  [] {
                      RunMainLoop();
                      return 0;
                  }),
              Outcome::Returned);
    EXPECT_GE(tables, 2);
    EXPECT_EQ(Trimmed(Row(19)), "  <Q>uit");
}
}  // namespace
