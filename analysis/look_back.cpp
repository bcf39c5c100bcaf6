#include "analysis/look_back.h"

#include <cstdlib>

#include "analysis/calendar_method.h"
#include "core/dates.h"
#include "core/store.h"

namespace {
bool Within(const CalendarDate& date, const CalendarDate& from, const CalendarDate& to) {
    long day = DayNumber(date);
    return day >= DayNumber(from) && day <= DayNumber(to);
}

// Months counted on from January of year 0: the difference of two is how many months
// apart they are.
long MonthNumber(const CalendarDate& date) { return date.Year * 12L + (date.Month - 1); }

// Whether a date up to day lies in the window of day: the WindowColumns months ending
// with day's month.
bool InWindowOf(const CalendarDate& date, const CalendarDate& day) {
    return MonthNumber(day) - MonthNumber(date) < WindowColumns;
}

long LengthOfCycle(const CalendarDate& from, const CalendarDate& to) { return DayNumber(to) - DayNumber(from); }

// The calendar method for the cycle begun on latest, from the sums of the cycles before
// it, with what became of it: the start tagged after it and its recognised shift.
JudgedStart Judge(const CalendarDate& tagged, const CalendarDate& latest, const CycleSums& cycles, Int16 shiftDay) {
    // As the results table has it: the mean unrounded, each date rounded once from it.
    const double mean = static_cast<double>(cycles.Sum) / static_cast<double>(cycles.Count);
    JudgedStart judged;
    judged.TaggedStart = tagged;
    judged.CycleStart = latest;
    judged.CyclesBefore = static_cast<Int16>(cycles.Count);
    judged.PredictedStart = DateAfter(latest, Round(mean));
    judged.ErrorDays = DayNumber(judged.PredictedStart) - DayNumber(tagged);
    judged.OvulationFrom = DateAfter(latest, mean - OvulationDaysBeforeFrom);
    judged.OvulationTo = DateAfter(latest, mean - OvulationDaysBeforeTo);
    judged.Range = RangeOfNextStart(cycles, judged.PredictedStart, latest);
    judged.InRange = judged.Range.Known && Within(tagged, judged.Range.From, judged.Range.To);
    judged.ShiftDay = shiftDay;
    if (shiftDay > 0)
        judged.ShiftInWindow = Within(AddDays(latest, shiftDay), judged.OvulationFrom, judged.OvulationTo);
    return judged;
}
}  // namespace

LookBack LookBackOverStarts(const std::vector<CalendarDate>& starts, const std::vector<Int16>& cycleShifts) {
    LookBack lookBack;
    // The day before starts[k] sees starts[first..k - 1]; cycles holds the lengths of the
    // cycles between them. Both ends only move on: a start seen once stays seen until the
    // window leaves it behind, and then for good.
    size_t first = 0;
    CycleSums cycles;
    for (size_t k = 1; k < starts.size(); ++k) {
        if (k >= 2 && k - 2 >= first) cycles.Add(LengthOfCycle(starts[k - 2], starts[k - 1]));
        const CalendarDate dayBefore = AddDays(starts[k], -1);
        for (; first < k && !InWindowOf(starts[first], dayBefore); ++first)
            if (first + 1 < k) cycles.Remove(LengthOfCycle(starts[first], starts[first + 1]));
        if (cycles.Count < LookBackCyclesNeeded) continue;
        const Int16 shiftDay = k - 1 < cycleShifts.size() ? cycleShifts[k - 1] : 0;
        lookBack.Starts.push_back(Judge(starts[k], starts[k - 1], cycles, shiftDay));
    }
    FinishLookBack(lookBack);
    return lookBack;
}

void FinishLookBack(LookBack& lookBack) {
    // Starting from zero lets the totals be recomputed after more starts are added.
    for (int& count : lookBack.Within) count = 0;
    lookBack.CyclesWithShift = 0;
    lookBack.ShiftsInWindow = 0;
    lookBack.WithinRange = 0;
    long errors = 0;
    for (const JudgedStart& judged : lookBack.Starts) {
        // Absolute values keep early and late errors from cancelling: -2 and 2 average 2.
        long error = std::labs(judged.ErrorDays);
        errors += error;
        // An error of 2 raises Within[2] and Within[3].
        for (int days = 0; days <= LookBackDaysCounted; ++days)
            if (error <= days) ++lookBack.Within[days];
        if (judged.InRange) ++lookBack.WithinRange;
        if (judged.ShiftDay > 0) {
            ++lookBack.CyclesWithShift;
            if (judged.ShiftInWindow) ++lookBack.ShiftsInWindow;
        }
    }
    lookBack.MeanAbsoluteError =
        lookBack.Starts.empty() ? 0.0 : static_cast<double>(errors) / static_cast<double>(lookBack.Starts.size());
}
