/*
 * Replays past predictions and scores them against the starts that were tagged. JudgeStart works
 * on the shared store: it trims it to today, rebuilds the cycle lengths, runs the prediction and
 * appends one judgement. FinishLookBack then derives the totals from the collected judgements, so
 * it belongs after the last JudgeStart.
 */
#include "analysis/look_back.h"

#include <cstdlib>

#include "analysis/cycle_lengths.h"
#include "analysis/processing.h"
#include "core/dates.h"
#include "core/month_window.h"
#include "core/walks.h"

namespace {
CalendarDate LatestTaggedStart() {
    CalendarDate latest;
    ForEachTaggedStart([&](Int16 day, Int16 column) {
        latest.Day = day;
        MonthOf(column, latest.Month, latest.Year);
    });
    return latest;
}

// Day numbers make the comparison hold across month and year ends; both ends count as inside.
bool Within(const CalendarDate& date, const CalendarDate& from, const CalendarDate& to) {
    long day = DayNumber(date);
    return day >= DayNumber(from) && day <= DayNumber(to);
}
}  // namespace

void ForgetDaysAfterToday() {
    Int16 today, month, year;
    GetToday(today, month, year);
    // The last column holds the current month, so only its cells past today are emptied.
    for (Int16 day = static_cast<Int16>(today + 1); day <= GridDays; ++day) {
        Data.CycleStart(day, WindowColumns) = 0;
        Data.Temperature(day, WindowColumns) = 0.0;
        Data.DayType(day, WindowColumns) = 0;
    }
}

bool JudgeStart(const CalendarDate& tagged, Int16 shiftDay, LookBack& lookBack) {
    // Has to come before BuildCycleLengths, which would otherwise take a start tagged after today
    // as the end of a cycle.
    ForgetDaysAfterToday();
    BuildCycleLengths();
    if (Data.CycleCount < LookBackCyclesNeeded) return false;
    PredictionResults results;
    if (!RunPrediction(results)) return false;

    JudgedStart judged;
    judged.TaggedStart = tagged;
    judged.CycleStart = LatestTaggedStart();
    judged.CyclesBefore = Data.CycleCount;
    judged.PredictedStart = results.NextStart;
    judged.ErrorDays = DayNumber(results.NextStart) - DayNumber(tagged);
    judged.OvulationFrom = results.CalendarOvulationFrom;
    judged.OvulationTo = results.CalendarOvulationTo;
    judged.Range = CalendarNextStartRange(results);
    judged.InRange = judged.Range.Known && Within(tagged, judged.Range.From, judged.Range.To);
    judged.ShiftDay = shiftDay;
    // Without a recognised shift, ShiftInWindow stays false.
    if (shiftDay > 0)
        judged.ShiftInWindow = Within(AddDays(judged.CycleStart, shiftDay), judged.OvulationFrom, judged.OvulationTo);
    lookBack.Starts.push_back(judged);
    return true;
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
