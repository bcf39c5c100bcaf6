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

// A woman's cycles vary by about this many days (a standard deviation) before her own
// records say otherwise, and that carries the weight of this many cycles of hers: two
// or three cycles alike then still leave several days either way, while half a year of
// her own records speaks for itself (a weight of 2 or 3 pulls cycles that vary by 4 to
// 7 days towards 3 so far that their ranges hold fewer than 88 % of their starts).
constexpr double TypicalCycleDeviation = 3.0;
constexpr int TypicalDeviationWeight = 1;

struct NextStartRange {
    bool Known = false;  // false with fewer than two cycles: one is no mean to speak of
    Int16 HalfWidth = 0;  // whole days after the next start that To lies
    Int16 EarlyDays = 0;  // whole days before it that From lies: HalfWidth, or fewer where
                          // From would fall less than ShortestPlausibleCycle after the latest start
    CalendarDate From;
    CalendarDate To;
};

// The half-width over the n lengths, s^2 their sample variance, k TypicalDeviationWeight:
//   s_eff^2 = (k x 3^2 + (n - 1) s^2) / (k + n - 1),
//   w = t(0.95, n - 1 + k) x s_eff x sqrt(1 + 1/n),
// in whole days the h with h + 1/2 nearest w (w rounded down); -1 for fewer than two.
// It is the prediction for one more cycle when the spread is not known but taken to be
// about 3 days with the weight of k cycles (a scaled inverse chi-square with k degrees
// of freedom): that weight and her n - 1 add up, in the spread and in the t's degrees of
// freedom alike.
Int16 NextStartHalfWidth(const Int16* lengths, Int16 count);

// nextStart less and plus the half-width of the lengths, its first day no earlier than
// ShortestPlausibleCycle days after latestStart (the cycle's own start).
NextStartRange RangeOfNextStart(const Int16* lengths, Int16 count, const CalendarDate& nextStart,
                                const CalendarDate& latestStart);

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
NextStartRange RangeOfNextStart(const CycleSums& sums, const CalendarDate& nextStart, const CalendarDate& latestStart);

// The range around results.NextStart over CycleLength[1..CycleCount], the cycles the
// calendar method averaged, after the store's latest tagged start.
NextStartRange CalendarNextStartRange(const PredictionResults& results);

// Days today lies after the expected next start, when no start after the latest tagged
// one is recorded yet (latestStart is that start); 0 on or before the expected day.
long OverdueDays(const CalendarDate& nextStart, const CalendarDate& latestStart, const CalendarDate& today);

// Days today lies after the range's last day, when no start after latestStart is
// recorded yet: only then is the start late. 0 inside the range, and without one.
long LateDays(const NextStartRange& range, const CalendarDate& latestStart, const CalendarDate& today);

// OverdueDays and LateDays for the store's latest tagged start and its today.
long OverdueToday(const PredictionResults& results);
long LateToday(const NextStartRange& range);
