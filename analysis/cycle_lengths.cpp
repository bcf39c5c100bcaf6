#include "analysis/cycle_lengths.h"

#include "core/day_values.h"
#include "core/month_window.h"
#include "core/store.h"
#include "core/walks.h"

namespace {
// Room for a tag on every cell of the window, so no start is ever left out.
CalendarDay startList[MaxCycleStarts];

// Visits the days from the first tagged start up to today, one day at a time in
// calendar order, crossing month ends into the next column. Nothing is visited when no
// start is tagged.
template <typename Visit>
void WalkFromFirstStartToToday(Visit visit) {
    Int16 day, column;
    if (!FirstTaggedStart(day, column)) return;
    Int16 todayDay, todayMonth, todayYear;
    GetToday(todayDay, todayMonth, todayYear);
    while (column < WindowColumns || (column == WindowColumns && day <= todayDay)) {
        visit(day, column);
        StepOneDay(day, column);
    }
}

// The same walk with the days since the latest start (0 on a start) and whether the day
// is the first start itself.
template <typename Visit>
void WalkCycleDays(Visit visit) {
    int daysSinceStart = 0;
    bool first = true;
    WalkFromFirstStartToToday([&](Int16 day, Int16 column) {
        daysSinceStart = IsTaggedStart(day, column) ? 0 : daysSinceStart + 1;
        visit(day, column, daysSinceStart, first);
        first = false;
    });
}

// The start day and the two days after it take no reading; the walk begins on the first
// start, so the days before it are never temperature days.
bool TakesReading(Int16 day, Int16 column, int daysSinceStart) {
    return daysSinceStart >= 3 && !IsStartMark(Data.Temperature(day, column));
}

// The first start itself is not a day-type day; later starts are.
bool TakesDayType(bool firstStart) { return !firstStart; }
}  // namespace

Int16 BuildCycleLengths() {
    if (!Data.HaveCycleData) {
        Data.CycleCount = 0;
        return CycleLengthsPlausible;
    }
    int starts = 0;
    ForEachTaggedStart([&](Int16 day, Int16 column) {
        CalendarDay& start = startList[starts++];
        start.Day = day;
        MonthOf(column, start.Month, start.Year);
    });
    Data.CycleCount = static_cast<Int16>(starts > 0 ? starts - 1 : 0);
    Int16 result = CycleLengthsPlausible;
    for (Int16 k = 1; k <= Data.CycleCount; ++k) {
        const CalendarDay& from = startList[k - 1];
        const CalendarDay& to = startList[k];
        Int16 length = DaysBetween(from.Day, from.Month, from.Year, to.Day, to.Month, to.Year);
        Data.CycleLength[k] = length;
        if (length < ShortestPlausibleCycle || length > LongestPlausibleCycle) result = CycleLengthsImplausible;
    }
    return result;
}

void CopyTemperatures() {
    for (Int16 column = 1; column <= WindowColumns; ++column) {
        for (Int16 day = 1; day <= GridDays; ++day) {
            double value = Data.Temperature(day, column);
            Data.TemperatureWork(day, column) = IsReading(value) ? value : 0.0;
        }
    }
}

void PrepareTemperatureDays() {
    for (Int16 column = 1; column <= WindowColumns; ++column)
        for (Int16 day = 1; day <= GridDays; ++day)
            if (!IsStartMark(Data.Temperature(day, column))) Data.Temperature(day, column) = 0.0;

    WalkCycleDays([&](Int16 day, Int16 column, int daysSinceStart, bool) {
        if (!TakesReading(day, column, daysSinceStart)) return;
        double kept = Data.TemperatureWork(day, column);
        Data.Temperature(day, column) = kept > 0.0 ? kept : ReadingDue;
    });
}

void CopyDayTypes() {
    for (Int16 column = 1; column <= WindowColumns; ++column) {
        for (Int16 day = 1; day <= GridDays; ++day) {
            Int16 type = Data.DayType(day, column);
            Data.DayTypeWork(day, column) = IsDayType(type) ? type : 0;
        }
    }
}

void PrepareDayTypeDays() {
    Data.DayType.Fill(0);
    WalkCycleDays([&](Int16 day, Int16 column, int, bool firstStart) {
        if (!TakesDayType(firstStart)) return;
        Int16 kept = Data.DayTypeWork(day, column);
        Data.DayType(day, column) = kept > 0 ? kept : TypeDue;
    });
}

void FindRecordableDays(RecordableDays& days) {
    days.reading.Fill(false);
    days.dayType.Fill(false);
    WalkCycleDays([&](Int16 day, Int16 column, int daysSinceStart, bool firstStart) {
        days.reading(day, column) = TakesReading(day, column, daysSinceStart);
        days.dayType(day, column) = TakesDayType(firstStart);
    });
}
