/*
 * Pins how the cells of the store are read: a Temperature cell may hold nothing, a mark or a
 * reading, and a DayType cell a type or the mark that one is due. Two tables put single values
 * through the predicates without touching the store. The last test works on the shared store
 * instead, so it resets it before and after, and follows two starts through tagging and untagging.
 */
#include "core/day_values.h"

#include <gtest/gtest.h>

#include "core/store.h"
#include "tests/support/store_day.h"

namespace {
// The questions about a Temperature cell differ on purpose; each row shows where.
TEST(DayValues, TheTemperatureQuestionsPartWhereTheyShould) {
    const struct {
        const char* what;
        double cell;
        bool reading, entry, inFileRange, carried;
    } cases[] = {
        {"nothing", 0.0, false, false, false, false},
        {"a reading due", ReadingDue, false, false, false, false},
        {"below the due mark", -36.5, false, false, false, false},
        {"written as 1.00, which a file does not take back", 1.004, true, true, true, false},
        {"the lowest a file takes back", 1.01, true, true, true, true},
        {"Celsius", 36.55, true, true, true, true},
        {"Fahrenheit", 98.6, true, true, true, true},
        {"the highest a file takes back", 999.99, true, true, true, true},
        {"written as 1000.00", 999.996, true, true, true, false},
        {"the file range's end", 1000.0, true, true, false, false},
        {"the start's mark", StartDayMark, false, true, false, false},
        {"past the file range", 5000.0, true, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(IsReading(c.cell), c.reading);
        EXPECT_EQ(HoldsEntry(c.cell), c.entry);
        EXPECT_EQ(InFileReadingRange(c.cell), c.inFileRange);
        EXPECT_EQ(DataFileCarriesReading(c.cell), c.carried);
        // The marks are compared as plain numbers, not through their constants, so the values 1.0
        // and 4711.0 are themselves pinned. The match is exact: 1.004 is a reading, not a reading
        // due.
        EXPECT_EQ(IsReadingDue(c.cell), c.cell == 1.0);
        EXPECT_EQ(IsStartMark(c.cell), c.cell == 4711.0);
    }
}

TEST(DayValues, DayTypesAreOneToFive) {
    const struct {
        long cell;
        bool dayType, due;
    } cases[] = {
        {-1, false, false}, {0, false, false}, {1, true, false},      {5, true, false},
        {6, false, true},   {7, false, false}, {65537, false, false},  // not cut to a short
    };
    // 65537 would become 1 in 16 bits and pass as a day type, so the predicates must take the
    // whole long.
    for (const auto& c : cases) {
        EXPECT_EQ(IsDayType(c.cell), c.dayType) << c.cell;
        EXPECT_EQ(IsTypeDue(c.cell), c.due) << c.cell;
    }
}

TEST(DayValues, TaggingDropsTheReadingAndUntaggingLeavesNone) {
    ResetStore();
    // Two starts are needed to see that HaveCycleData outlives the first untagging.
    Data.Temperature(3, 10) = 36.6;
    Data.Temperature(9, 12) = 36.8;
    TagCycleStart(3, 10);
    TagCycleStart(9, 12);
    EXPECT_TRUE(IsTaggedStart(3, 10));
    EXPECT_TRUE(IsStartMark(Data.Temperature(3, 10)));
    EXPECT_TRUE(Data.HaveCycleData);

    // The 36.6 is not brought back: tagging wrote the start mark over it in the same cell, so
    // untagging can only leave 0.0.
    UntagCycleStart(3, 10);
    EXPECT_FALSE(IsTaggedStart(3, 10));
    EXPECT_EQ(Data.Temperature(3, 10), 0.0);
    EXPECT_TRUE(Data.HaveCycleData) << "the other start is still tagged";

    Data.Temperature(20, 12) = 36.7;
    UntagCycleStart(20, 12);  // never tagged: its reading stays
    EXPECT_EQ(Data.Temperature(20, 12), 36.7);

    // With the last tagged start gone, the flag has to fall as well.
    UntagCycleStart(9, 12);
    EXPECT_FALSE(Data.HaveCycleData);
    ResetStore();
}
}  // namespace
