#pragma once
#include "analysis/prediction.h"

// Where the next start may fall, as a prediction interval for one more cycle drawn from
// the same spread as the complete ones, and how late it is already. Figures in, figures
// out; CalendarNextStartRange alone reads the store's cycle lengths.

// The share of next starts the range is meant to hold.
constexpr double NextStartRangeCoverage = 0.9;

// The p-quantile of Student's t distribution with `degrees` degrees of freedom
// (0 < p < 1, degrees >= 1): the t with P(T <= t) = p.
double StudentTQuantile(double p, int degrees);

// I_x(a, b), the regularized incomplete beta function, for 0 <= x <= 1 and a, b > 0.
double RegularizedIncompleteBeta(double x, double a, double b);

struct NextStartRange {
    bool Known = false;  // false with fewer than two cycles: one says nothing of the spread
    Int16 HalfWidth = 0;  // whole days either side of the next start
    CalendarDate From;
    CalendarDate To;
};

// The half-width t(0.95, n - 1) x s x sqrt(1 + 1/n) over the n lengths (s their sample
// standard deviation), rounded half up to whole days; -1 for fewer than two.
Int16 NextStartHalfWidth(const Int16* lengths, Int16 count);

// nextStart less and plus the half-width of the lengths.
NextStartRange RangeOfNextStart(const Int16* lengths, Int16 count, const CalendarDate& nextStart);

// Whole-number sums over a run of cycle lengths, for a run that cycles join at one end
// and leave at the other: a cycle in or out costs the same however long the run.
struct CycleSums {
    long Count = 0;
    long Sum = 0;
    long Squares = 0;  // of the lengths themselves
    void Add(long length) {
        ++Count;
        Sum += length;
        Squares += length * length;
    }
    void Remove(long length) {
        --Count;
        Sum -= length;
        Squares -= length * length;
    }
};

// The same half-width and range from the sums of the lengths.
Int16 NextStartHalfWidth(const CycleSums& sums);
NextStartRange RangeOfNextStart(const CycleSums& sums, const CalendarDate& nextStart);

// The range around results.NextStart over CycleLength[1..CycleCount], the cycles the
// calendar method averaged.
NextStartRange CalendarNextStartRange(const PredictionResults& results);

// Days today lies after the expected next start, when no start after the latest tagged
// one is recorded yet (latestStart is that start); 0 on or before the expected day.
long OverdueDays(const CalendarDate& nextStart, const CalendarDate& latestStart, const CalendarDate& today);

// OverdueDays for the store's latest tagged start and the clock's today.
long OverdueToday(const PredictionResults& results);
