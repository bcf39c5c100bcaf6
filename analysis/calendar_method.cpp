#include "analysis/calendar_method.h"

#include <cmath>

#include "core/month_window.h"
#include "core/walks.h"

void CycleStatistics(PredictionResults& results) {
    Int16 lengths[MaxCycleStarts];
    Int16 count = Data.CycleCount < MaxCycleStarts ? Data.CycleCount : MaxCycleStarts;
    if (count < 1) return;
    for (Int16 i = 1; i <= count; ++i) lengths[i - 1] = Data.CycleLength[i];
    CycleStatisticsOf(lengths, static_cast<size_t>(count), results);
}

void CycleStatisticsOf(const Int16* lengths, size_t count, PredictionResults& results) {
    if (count < 1) return;
    long sum = 0;  // a window of short cycles sums past 16 bits
    Int16 shortest = 1000;
    Int16 longest = 0;
    for (size_t i = 0; i < count; ++i) {
        Int16 length = lengths[i];
        sum += length;
        if (length < shortest) shortest = length;
        if (length > longest) longest = length;
    }
    results.ShortestCycle = shortest;
    results.LongestCycle = longest;
    results.MeanCycleLength = static_cast<double>(sum) / static_cast<double>(count);
    results.CycleSpread = 0.0;
    if (count > 1) {
        double squares = 0.0;
        for (size_t i = 0; i < count; ++i) {
            double deviation = results.MeanCycleLength - lengths[i];
            squares += deviation * deviation;
        }
        double deviation = std::sqrt(squares / static_cast<double>(count - 1));
        results.CycleSpread = Round(deviation / std::sqrt(static_cast<double>(count)) * SpreadFactor);
    }
}

CalendarDate DateAfter(const CalendarDate& from, double days) {
    Int16 steps = Round(days);
    CalendarDate date = from;
    for (Int16 i = 0; i < steps; ++i) {
        if (date.Day < DaysInMonth(date.Month, date.Year)) {
            ++date.Day;
            continue;
        }
        date.Day = 1;
        if (date.Month == 12) {
            date.Month = 1;
            ++date.Year;
        } else {
            ++date.Month;
        }
    }
    return date;
}

CalendarDate DateAfterLastStart(double days) {
    CalendarDate latest;
    ForEachTaggedStart([&](Int16 day, Int16 column) {
        latest.Day = day;
        MonthOf(column, latest.Month, latest.Year);
    });
    if (latest.Day == 0) return latest;
    return DateAfter(latest, days);
}

void CalendarOvulation(PredictionResults& results) {
    // Counted from the unrounded mean; DateAfterLastStart rounds the difference once.
    results.CalendarOvulationFrom = DateAfterLastStart(results.MeanCycleLength - OvulationDaysBeforeFrom);
    results.CalendarOvulationTo = DateAfterLastStart(results.MeanCycleLength - OvulationDaysBeforeTo);
}

// Shortest 26 and longest 30 give days 6 to 19 after the latest start.
void CalendarFertilePhase(PredictionResults& results) {
    results.CalendarFertileFrom = DateAfterLastStart(results.ShortestCycle - 20);
    results.CalendarFertileTo = DateAfterLastStart(results.LongestCycle - 11);
}

void CalendarAnswersFrom(const CalendarDate& latestStart, PredictionResults& results) {
    // The same steps as the store's: the next start from the rounded mean, the ovulation
    // from the unrounded one.
    results.NextStart = DateAfter(latestStart, Round(results.MeanCycleLength));
    results.CalendarOvulationFrom = DateAfter(latestStart, results.MeanCycleLength - OvulationDaysBeforeFrom);
    results.CalendarOvulationTo = DateAfter(latestStart, results.MeanCycleLength - OvulationDaysBeforeTo);
    results.CalendarFertileFrom = DateAfter(latestStart, results.ShortestCycle - 20);
    results.CalendarFertileTo = DateAfter(latestStart, results.LongestCycle - 11);
}
