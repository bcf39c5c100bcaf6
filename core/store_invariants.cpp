/*
 * Checks that the store's grids, flags and cycle count agree with each other, and describes the
 * first disagreement found; a null result means none was found. StoreInvariantViolation holds the
 * general rules, LoadedStoreViolation runs it first and adds what must hold after a load, and
 * CycleListViolation compares the cycle count with the tags. The checks read the store without
 * changing it, and their messages share one static buffer.
 */
#include "core/store_invariants.h"

#include <cstdio>

#include "core/day_values.h"
#include "core/month_window.h"
#include "core/store.h"

namespace {
// Each report overwrites the last, so a returned message must be used or copied before the next
// check fails.
char report[160];

const char* Report(const char* what, Int16 day, Int16 column) {
    std::snprintf(report, sizeof report, "%s (day %d, month column %d)", what, day, column);
    return report;
}

const char* Report(const char* what) {
    std::snprintf(report, sizeof report, "%s", what);
    return report;
}

// The number of days of each month of the window, read from the clock once per check.
struct MonthLengths {
    // Indexed by column from 1; entry 0 stays unused.
    Int16 days[WindowColumns + 1] = {};
    MonthLengths() {
        for (Int16 column = 1; column <= WindowColumns; ++column) {
            Int16 month, year;
            MonthOf(column, month, year);
            days[column] = DaysInMonth(month, year);
        }
    }
};
}  // namespace

int TaggedStartCount() {
    int count = 0;
    for (Int16 column = 1; column <= WindowColumns; ++column)
        for (Int16 start : Data.CycleStart.Month(column))
            if (start == 1) ++count;
    return count;
}

const char* StoreInvariantViolation() {
    const MonthLengths lengths;
    int tagged = 0;
    for (Int16 column = 1; column <= WindowColumns; ++column) {
        // The fuzzers check the store at every visit to the menu: a month's cells are
        // fetched once, not each cell through the checked index.
        const auto& starts = Data.CycleStart.Month(column);
        const auto& temperatures = Data.Temperature.Month(column);
        const auto& types = Data.DayType.Month(column);
        const auto& temperatureWork = Data.TemperatureWork.Month(column);
        const auto& typeWork = Data.DayTypeWork.Month(column);
        for (Int16 day = 1; day <= GridDays; ++day) {
            Int16 start = starts[day - 1];
            double temperature = temperatures[day - 1];
            Int16 type = types[day - 1];
            if (start == 1) ++tagged;
            if (start != 0 && start != 1) return Report("CycleStart is neither 0 nor 1", day, column);
            // Tag and mark must come together: either one without the other is a violation, which
            // is why the two truth values are compared.
            if ((start == 1) != IsStartMark(temperature))
                return Report(start == 1 ? "tagged start without StartDayMark" : "StartDayMark on an untagged day", day,
                              column);
            // Allowed are 0, the two markers, and values strictly between ReadingDue and
            // HighestFileReading. The start mark needs its own test because it lies above that
            // range.
            if (temperature != 0.0 && !IsReadingDue(temperature) && !IsStartMark(temperature) &&
                !InFileReadingRange(temperature))
                return Report("Temperature holds neither a marker nor a reading", day, column);
            if (type != 0 && !IsDayType(type) && !IsTypeDue(type)) return Report("DayType outside 0..6", day, column);
            double work = temperatureWork[day - 1];
            // The working copies hold no markers, so ReadingDue and StartDayMark are refused here,
            // as TypeDue is below.
            if (work != 0.0 && !InFileReadingRange(work))
                return Report("TemperatureWork holds something other than 0 or a reading", day, column);
            Int16 workType = typeWork[day - 1];
            if (workType != 0 && !IsDayType(workType)) return Report("DayTypeWork outside 0..5", day, column);
            // Every column has 31 cells, so a shorter month has spare ones that must stay empty:
            // cell 30 of a February, for example. The working copies are not held to this.
            if (day > lengths.days[column] && (start != 0 || temperature != 0.0 || type != 0))
                return Report("a record on a day the month does not have", day, column);
        }
    }
    // This needs the tags of the whole window, so it can only follow the loop.
    if (Data.HaveCycleData != (tagged > 0)) return Report("HaveCycleData does not match the tags");
    // A cycle lies between two starts, so even 744 tagged cells give at most 743 cycles.
    if (Data.CycleCount < 0 || Data.CycleCount >= MaxCycleStarts) return Report("CycleCount outside the cycle list");
    return nullptr;
}

const char* LoadedStoreViolation() {
    // The general rules come first, so the loop below can take each cell as a known kind of value.
    if (const char* broken = StoreInvariantViolation()) return broken;
    bool anyReading = false;
    bool anyType = false;
    for (Int16 column = 1; column <= WindowColumns; ++column) {
        for (Int16 day = 1; day <= GridDays; ++day) {
            double temperature = Data.Temperature(day, column);
            Int16 type = Data.DayType(day, column);
            if (IsReadingDue(temperature)) return Report("ReadingDue after a load", day, column);
            if (IsTypeDue(type)) return Report("TypeDue after a load", day, column);
            // A start's mark is not a reading, so a store with tags alone must have
            // HaveTemperatures false.
            if (IsReading(temperature)) anyReading = true;
            if (IsDayType(type)) anyType = true;
        }
    }
    if (Data.HaveTemperatures != anyReading) return Report("HaveTemperatures does not match the readings");
    if (Data.HaveDayTypes != anyType) return Report("HaveDayTypes does not match the day types");
    return nullptr;
}

const char* CycleListViolation() {
    int starts = TaggedStartCount();
    // Three starts bound two cycles; one start or none gives 0, never -1. StoreInvariantViolation
    // tests only the range of CycleCount, so an outdated count within it shows up only here.
    int expected = starts > 1 ? starts - 1 : 0;
    if (Data.CycleCount != expected) return Report("CycleCount is not the number of tagged starts minus one");
    return nullptr;
}
