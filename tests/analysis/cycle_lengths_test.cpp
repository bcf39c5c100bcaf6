/*
 * Checks how tagged cycle starts become a list of lengths, and which days of the window are
 * prepared to take a temperature or a day type. The tests set the store's day, tag starts directly
 * in the grid, run the code under test and compare the store with expectations worked out
 * separately. The day has to be set before tagging, since it decides the column of a date. The
 * store is shared, so it is reset before each case.
 */
#include "analysis/cycle_lengths.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "console/console.h"
#include "core/month_window.h"
#include "core/store.h"
#include "core/store_invariants.h"
#include "tests/support/store_day.h"
#include "tests/support/test_device.h"

namespace {
struct Date {
    Int16 day, month, year;
};

class CycleListTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetStore();
        InstallConsoleDevice(&device_);
    }
    // The device is a member and goes away with the fixture, so it must not stay installed after
    // the test.
    void TearDown() override { InstallConsoleDevice(nullptr); }

    static void SetToday(Date today) { SetStoreDay(today.day, today.month, today.year); }
    static void Tag(Date date) {
        Int16 column = ColumnOf(date.month, date.year);
        Data.CycleStart(date.day, column) = 1;
        Data.Temperature(date.day, column) = StartDayMark;
        Data.HaveCycleData = true;
    }
    // Clears both traces Tag leaves on the day, the flag and the mark in the temperature grid, but
    // not HaveCycleData.
    static void Untag(Date date) {
        Int16 column = ColumnOf(date.month, date.year);
        Data.CycleStart(date.day, column) = 0;
        Data.Temperature(date.day, column) = 0.0;
    }

    TestDevice device_;
};

// Starts make one length fewer than their number, each the days from one start to the next: 1
// March to 10 April is 30 + 10 = 40. The result is 0 while the lengths lie within 15 to 40 and 2
// as soon as one does not; the list is still completed then, as the case with 28, 12 and 29 shows.
TEST_F(CycleListTest, LengthsRunFromEachStartToTheNextAndAreJudged) {
    struct Case {
        const char* name;
        Date today;
        std::vector<Date> starts;
        std::vector<Int16> lengths;
        Int16 result;
    } cases[] = {
        {"no start at all", {10, 4, 2024}, {}, {}, 0},
        {"a single start", {10, 4, 2024}, {{1, 3, 2024}}, {}, 0},
        {"14 days is too short", {10, 4, 2024}, {{1, 3, 2024}, {15, 3, 2024}}, {14}, 2},
        {"15 days is plausible", {10, 4, 2024}, {{1, 3, 2024}, {16, 3, 2024}}, {15}, 0},
        {"40 days is plausible", {20, 4, 2024}, {{1, 3, 2024}, {10, 4, 2024}}, {40}, 0},
        {"41 days is too long", {20, 4, 2024}, {{1, 3, 2024}, {11, 4, 2024}}, {41}, 2},
        {"31 January to 1 March, common year", {10, 4, 2023}, {{31, 1, 2023}, {1, 3, 2023}}, {29}, 0},
        {"31 January to 1 March, leap year", {10, 4, 2024}, {{31, 1, 2024}, {1, 3, 2024}}, {30}, 0},
        {"across the turn of the year", {10, 4, 2024}, {{20, 12, 2023}, {17, 1, 2024}}, {28}, 0},
        {"every length is computed after an implausible one",
         {10, 4, 2024},
         {{1, 1, 2024}, {29, 1, 2024}, {10, 2, 2024}, {10, 3, 2024}},
         {28, 12, 29},
         2},
        {"from the first column to the last", {30, 4, 2024}, {{1, 5, 2022}, {1, 4, 2024}}, {701}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetStore();
        SetToday(c.today);
        for (const Date& start : c.starts) Tag(start);

        EXPECT_EQ(BuildCycleLengths(), c.result);
        // Ends the test on a wrong count, so that the loop below does not compare entries that
        // were never filled.
        ASSERT_EQ(Data.CycleCount, static_cast<Int16>(c.lengths.size()));
        for (size_t k = 0; k < c.lengths.size(); ++k) EXPECT_EQ(Data.CycleLength[k + 1], c.lengths[k]) << "cycle " << k + 1;
        EXPECT_EQ(CycleListViolation(), nullptr);
    }
}

// Building again must replace the earlier list. The starts lie 28, 29, 29 and 29 days apart;
// without the newest, the first three lengths remain and the count drops from 4 to 3.
TEST_F(CycleListTest, UntaggingTheNewestStartShortensTheList) {
    SetToday({20, 6, 2024});
    const Date starts[] = {{1, 1, 2024}, {29, 1, 2024}, {27, 2, 2024}, {27, 3, 2024}, {25, 4, 2024}};
    for (const Date& start : starts) Tag(start);
    ASSERT_EQ(BuildCycleLengths(), 0);
    ASSERT_EQ(Data.CycleCount, 4);

    Untag(starts[4]);
    EXPECT_EQ(BuildCycleLengths(), 0);
    EXPECT_EQ(Data.CycleCount, 3);
    const Int16 expected[] = {28, 29, 29};
    for (Int16 k = 1; k <= 3; ++k) EXPECT_EQ(Data.CycleLength[k], expected[k - 1]) << "cycle " << k;
}

// Two years of regular cycles hold more starts than the 24 the first lists had room
// for; every one of them, and even a tag on every day, must take part.
TEST_F(CycleListTest, EveryStartTheWindowCanHoldIsCounted) {
    struct Case {
        const char* name;
        int every;  // tag every n-th real day of the window
        Int16 length;
        Int16 result;
    } cases[] = {
        {"a cycle of 28 days for two years", 28, 28, 0},
        {"every day tagged", 1, 1, 2},
    };
    // The last day of a month lets the final column be tagged to its end. The window then runs
    // from 1 January 2023 to 31 December 2024, 731 days: every 28th day gives 27 starts and 26
    // lengths, every day gives 731 starts and 730 lengths of 1.
    SetToday({31, 12, 2024});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetStore();
        // Runs on across month ends, and the loop raises it for skipped days too, so the tags stay
        // evenly spaced.
        int realDay = 0;
        int tagged = 0;
        for (Int16 column = 1; column <= WindowColumns; ++column) {
            Int16 month, year;
            MonthOf(column, month, year);
            for (Int16 day = 1; day <= DaysInMonth(month, year); ++day, ++realDay) {
                if (realDay % c.every != 0) continue;
                Tag({day, month, year});
                ++tagged;
            }
        }
        ASSERT_GT(tagged, 24);

        EXPECT_EQ(BuildCycleLengths(), c.result);
        ASSERT_EQ(Data.CycleCount, tagged - 1);
        for (Int16 k = 1; k <= Data.CycleCount; ++k) ASSERT_EQ(Data.CycleLength[k], c.length) << "cycle " << k;
    }
}

// The preparations, and the days the commands are told take a record, are checked on
// every cell of the window, the days a month does not have included, against the days
// the rules name.
TEST_F(CycleListTest, PreparationsMarkTheTemperatureAndDayTypeDays) {
    struct Range {
        Date from, to;
    };
    struct Value {
        Date date;
        double reading;
    };
    struct Type {
        Date date;
        Int16 type;
    };
    struct Case {
        const char* name;
        Date today;
        std::vector<Date> starts;
        std::vector<Value> readings;  // in the grid before the copy
        std::vector<Type> types;
        // Both ends of a range count. A start and the two days after it take no reading, so a
        // start on 3 March opens the days from 6 March, up to the day before the next start or
        // today.
        std::vector<Range> temperatureDays;
        // These run from the day after the first start to today without a gap: a later start, such
        // as 31 March in the first case, does take a day type.
        std::vector<Range> dayTypeDays;
    } cases[] = {
        {"two starts in one month, today in the next",
         {10, 4, 2024},
         {{3, 3, 2024}, {31, 3, 2024}},
         {{{6, 3, 2024}, 36.5}, {{4, 3, 2024}, 36.7}, {{2, 4, 2024}, 36.6}, {{10, 4, 2024}, 36.8}, {{11, 4, 2024}, 36.9},
          {{1, 3, 2024}, 36.4}},
         {{{3, 3, 2024}, 3}, {{31, 3, 2024}, 2}, {{4, 3, 2024}, 5}, {{11, 4, 2024}, 4}},
         {{{6, 3, 2024}, {30, 3, 2024}}, {{3, 4, 2024}, {10, 4, 2024}}},
         {{{4, 3, 2024}, {10, 4, 2024}}}},
        {"starts on the last days of January and February",
         {15, 3, 2023},
         {{31, 1, 2023}, {28, 2, 2023}},
         {},
         {},
         {{{3, 2, 2023}, {27, 2, 2023}}, {{3, 3, 2023}, {15, 3, 2023}}},
         {{{1, 2, 2023}, {15, 3, 2023}}}},
        {"a start at the turn of the year",
         {5, 1, 2024},
         {{30, 12, 2023}},
         {{{31, 12, 2023}, 36.5}, {{2, 1, 2024}, 36.6}},
         {},
         {{{2, 1, 2024}, {5, 1, 2024}}},
         {{{31, 12, 2023}, {5, 1, 2024}}}},
        {"a start yesterday", {10, 4, 2024}, {{9, 4, 2024}}, {}, {}, {}, {{{10, 4, 2024}, {10, 4, 2024}}}},
        {"a start today", {10, 4, 2024}, {{10, 4, 2024}}, {}, {}, {}, {}},
        {"no start", {10, 4, 2024}, {}, {{{5, 4, 2024}, 36.5}}, {{{5, 4, 2024}, 1}}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetStore();
        SetToday(c.today);
        for (const Date& start : c.starts) Tag(start);
        for (const Value& v : c.readings) Data.Temperature(v.date.day, ColumnOf(v.date.month, v.date.year)) = v.reading;
        for (const Type& t : c.types) Data.DayType(t.date.day, ColumnOf(t.date.month, t.date.year)) = t.type;
        // A full copy, because the preparations overwrite the grids from which the expected values
        // are taken.
        const Store before = Data;
        // The commands ask the same of the records as they are, before any preparation.
        static RecordableDays recordable;
        // The object is static and keeps its contents between cases, so the comparison below also
        // shows that days found for the previous case are gone.
        FindRecordableDays(recordable);

        CopyTemperatures();
        PrepareTemperatureDays();
        CopyDayTypes();
        PrepareDayTypeDays();

        // Steps through real dates from one end of a range to the other. The end has to be a real
        // date not before the beginning.
        auto expand = [](const std::vector<Range>& ranges) {
            std::set<std::pair<Int16, Int16>> cells;  // (column, day)
            for (const Range& range : ranges) {
                Date date = range.from;
                for (;;) {
                    cells.insert({ColumnOf(date.month, date.year), date.day});
                    // Tested after the insertion, so that a range of one day gives one cell. The
                    // year is not compared, which is enough for ranges shorter than a year.
                    if (date.day == range.to.day && date.month == range.to.month) break;
                    if (++date.day > DaysInMonth(date.month, date.year)) {
                        date.day = 1;
                        if (++date.month > 12) {
                            date.month = 1;
                            ++date.year;
                        }
                    }
                }
            }
            return cells;
        };
        const auto temperatureDays = expand(c.temperatureDays);
        const auto dayTypeDays = expand(c.dayTypeDays);
        for (Int16 column = 1; column <= WindowColumns; ++column) {
            for (Int16 day = 1; day <= GridDays; ++day) {
                SCOPED_TRACE(testing::Message() << "day " << day << ", column " << column);
                double reading = before.Temperature(day, column);
                Int16 type = before.DayType(day, column);
                // A start keeps its mark whatever else holds. On a day that takes a reading, a
                // value above 1.0 is a real reading and is kept, anything else becomes ReadingDue.
                // Elsewhere readings are dropped: in the first case 36.7 on 4 March is too close
                // to the start, and 36.9 on 11 April lies after today.
                double expectedTemperature = 0.0;
                if (before.CycleStart(day, column) == 1)
                    expectedTemperature = StartDayMark;
                else if (temperatureDays.count({column, day}))
                    expectedTemperature = reading > 1.0 ? reading : ReadingDue;
                // In the first case type 5 on 4 March stays, type 3 on the first start and type 4
                // after today become 0, and an open day without a type gets TypeDue.
                Int16 expectedType = dayTypeDays.count({column, day}) ? (type > 0 ? type : TypeDue) : 0;
                ASSERT_EQ(Data.Temperature(day, column), expectedTemperature);
                ASSERT_EQ(Data.DayType(day, column), expectedType);
                // Found on the untouched records, these days must be the same ones the
                // preparations mark.
                ASSERT_EQ(recordable.reading(day, column), temperatureDays.count({column, day}) == 1);
                ASSERT_EQ(recordable.dayType(day, column), dayTypeDays.count({column, day}) == 1);
            }
        }
        EXPECT_EQ(StoreInvariantViolation(), nullptr);
    }
}
}  // namespace
