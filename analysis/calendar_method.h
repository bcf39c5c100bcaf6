#pragma once
#include <cstddef>

#include "analysis/prediction.h"

// Mean, shortest and longest of CycleLength[1..CycleCount] and the rounded spread of
// the mean. Needs CycleCount >= 1.
void CycleStatistics(PredictionResults& results);
// The same over any run of complete cycles' lengths (count >= 1): the cycles of a whole
// history, before the window too.
void CycleStatisticsOf(const Int16* lengths, size_t count, PredictionResults& results);

// The calendar method's ovulation window: from this many days before the next start,
// counted from the unrounded mean, to that many.
constexpr int OvulationDaysBeforeFrom = 14;
constexpr int OvulationDaysBeforeTo = 10;

// The date Round(days) days after from, stepping on a day at a time through the months;
// from itself when Round(days) <= 0.
CalendarDate DateAfter(const CalendarDate& from, double days);

// The date Round(days) days after the latest tagged start, stepping on past the month
// window as far as needed; the latest start itself when Round(days) <= 0. A store
// without any tagged start gives the date 0/0/0.
CalendarDate DateAfterLastStart(double days);

void CalendarOvulation(PredictionResults& results);
void CalendarFertilePhase(PredictionResults& results);

// The calendar method's next start, ovulation and fertile phase counted from latestStart
// with the statistics already in results, as RunPrediction counts them from the store's
// latest start: for cycles that are not the store's.
void CalendarAnswersFrom(const CalendarDate& latestStart, PredictionResults& results);
