/*
 * Checks the walks over the store's cells against the predicates for single cells. The store is
 * filled with values around the bounds, then the cells a predicate accepts are collected in one
 * list and the cells a walk visits in another; both must match in content and order. The search
 * for the first start is tried separately, with one start at a time and with none.
 */
#include "core/walks.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "core/day_values.h"
#include "core/store.h"
#include "tests/support/store_day.h"

namespace {
using Cells = std::vector<std::pair<Int16, Int16>>;

// Values on both sides of every bound the walks compare with, in the first and the last
// cell of the window and in between, so that a walk that skips a cell, takes one too
// many or leaves calendar order shows here.
void FillWithEdgeValues() {
    ResetStore();
    const Int16 starts[] = {-1, 0, 1, 2};
    const Int16 types[] = {-1, 0, 1, 3, 5, 6, 7};
    const double readings[] = {-5.0,   0.0,    ReadingDue,         ReadingDue + 0.01, 36.6,
                               999.99, 1000.0, HighestFileReading, StartDayMark,      1.0e9};
    // The three lists advance at different rates, every cell for starts, every second for readings
    // and every third for types, so their values meet in changing combinations. Cell 7, for
    // example, gets start 2, type 1 and the reading just above the due mark.
    int n = 0;
    ForEachCell([&](Int16 day, Int16 column) {
        Data.CycleStart(day, column) = starts[n % 4];
        Data.DayType(day, column) = types[(n / 3) % 7];
        Data.Temperature(day, column) = readings[(n / 2) % 10];
        ++n;
    });
}

// Builds the expected list by asking the predicate about every cell. Its order is that of
// ForEachCell, which the walks are therefore measured against.
template <typename Holds>
Cells CellsWhere(Holds holds) {
    Cells cells;
    ForEachCell([&](Int16 day, Int16 column) {
        if (holds(day, column)) cells.emplace_back(day, column);
    });
    return cells;
}

Cells Walked(CellsHolding what) {
    Cells cells;
    ForEachCellHolding(what, [&](Int16 day, Int16 column) { cells.emplace_back(day, column); });
    return cells;
}

TEST(Walks, VisitTheCellsTheDayQuestionsPickInCalendarOrder) {
    FillWithEdgeValues();
    const Cells tagged = CellsWhere(IsTaggedStart);
    const Cells readings =
        CellsWhere([](Int16 day, Int16 column) { return InFileReadingRange(Data.Temperature(day, column)); });
    const Cells types = CellsWhere([](Int16 day, Int16 column) { return IsDayType(Data.DayType(day, column)); });
    // Two empty lists would compare equal, so each expected list must hold something first.
    ASSERT_FALSE(tagged.empty());
    ASSERT_FALSE(readings.empty());
    ASSERT_FALSE(types.empty());

    EXPECT_EQ(Walked(CellsHolding::TaggedStart), tagged);
    EXPECT_EQ(Walked(CellsHolding::FileReading), readings);
    EXPECT_EQ(Walked(CellsHolding::DayType), types);
    Cells starts;
    ForEachTaggedStart([&](Int16 day, Int16 column) { starts.emplace_back(day, column); });
    EXPECT_EQ(starts, tagged);
    EXPECT_EQ(CountTaggedStarts(), static_cast<int>(tagged.size()));
}

TEST(Walks, FindTheFirstStartAtEitherEndOfTheWindow) {
    struct Case {
        Int16 day, column;
    } cases[] = {{1, 1}, {31, 1}, {1, 2}, {31, 24}};
    // The cases include both corners of the window and the step from the last day of column 1 to
    // the first of column 2.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.day << ", " << c.column);
        ResetStore();
        Data.CycleStart(c.day, c.column) = 1;
        // No cell has index -1, so a search that reports success without setting its results fails
        // below.
        Int16 day = -1;
        Int16 column = -1;
        ASSERT_TRUE(FirstTaggedStart(day, column));
        EXPECT_EQ(day, c.day);
        EXPECT_EQ(column, c.column);
        EXPECT_EQ(CountTaggedStarts(), 1);
    }
    ResetStore();
    Int16 day = -1;
    Int16 column = -1;
    EXPECT_FALSE(FirstTaggedStart(day, column));
    EXPECT_EQ(CountTaggedStarts(), 0);
}
}  // namespace
