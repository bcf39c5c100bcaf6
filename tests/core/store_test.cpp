/*
 * Checks what the shared store promises: which fields ClearData empties, how short strings treat
 * text that is too long, and that an index out of range ends the program. The first test fills
 * both the records and the fields around them, clears once, then looks at each group separately.
 */
#include "core/store.h"

#include <gtest/gtest.h>

#include "tests/support/store_day.h"

namespace {
TEST(StoreTest, ClearDataEmptiesTheRecordsAndKeepsTheRest) {
    ResetStore();
    // The corner cells and the last array elements are used, so a clear that stops short of either
    // end is noticed.
    Data.CycleStart(31, 24) = 1;
    Data.Temperature(31, 24) = StartDayMark;
    Data.Temperature(1, 1) = 36.6;
    Data.DayType(15, 12) = 3;
    Data.Description[5].Assign("Headache");
    Data.CycleLength[MaxCycleStarts] = 28;
    Data.CycleCount = 30;
    Data.GraphCount(40, 5) = 2;
    Data.HaveTemperatures = Data.HaveDayTypes = Data.HaveCycleData = true;
    Data.DayTypeWork(2, 2) = 4;
    Data.TemperatureWork(3, 3) = 36.5;
    Data.FileName.Assign("CYCLES");
    Data.MenuChoice = 'G';
    Data.Answer = 'Y';
    Data.StartTextOk = true;
    Data.Today = {15, 3, 2024};

    ClearData();

    EXPECT_EQ(Data.CycleStart(31, 24), 0);
    EXPECT_EQ(Data.Temperature(31, 24), 0.0);
    EXPECT_EQ(Data.Temperature(1, 1), 0.0);
    EXPECT_EQ(Data.DayType(15, 12), 0);
    EXPECT_TRUE(Data.Description[5].Empty());
    EXPECT_EQ(Data.CycleLength[MaxCycleStarts], 0);
    EXPECT_EQ(Data.CycleCount, 0);
    EXPECT_EQ(Data.GraphCount(40, 5), 0);
    EXPECT_FALSE(Data.HaveTemperatures || Data.HaveDayTypes || Data.HaveCycleData);

    // From here on the values must survive: work copies, file name, menu state and today's date.
    EXPECT_EQ(Data.DayTypeWork(2, 2), 4);
    EXPECT_EQ(Data.TemperatureWork(3, 3), 36.5);
    EXPECT_EQ(Data.FileName.View(), "CYCLES");
    EXPECT_EQ(Data.MenuChoice, 'G');
    EXPECT_EQ(Data.Answer, 'Y');
    EXPECT_TRUE(Data.StartTextOk);
    EXPECT_EQ(Data.Today.Year, 2024);
}

TEST(StoreTest, ShortStringsKeepTheirCapacity) {
    // Of 17 letters the first 14 stay; the rest are dropped without an error.
    Data.FileName.Assign("ABCDEFGHIJKLMNOPQ");
    EXPECT_EQ(Data.FileName.View(), "ABCDEFGHIJKLMN");
}

TEST(StoreDeathTest, AnIndexOutsideTheWindowStopsTheProgram) {
    struct Case {
        Int16 day, column;
    } cases[] = {{0, 1}, {32, 1}, {1, 0}, {1, 25}};
    // Each index lies one step beyond a bound of days 1 to 31 or columns 1 to 24.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.day << ", " << c.column);
        EXPECT_DEATH(Data.Temperature(c.day, c.column) = 1.0, "outside");
    }
    EXPECT_DEATH(Data.CycleLength[MaxCycleStarts + 1] = 1, "outside");
    EXPECT_DEATH(Data.GraphCount(41, 1) = 1, "outside");
}
}  // namespace
