#include "analysis/next_start_range.h"

#include <cmath>

#include "analysis/cycle_lengths.h"
#include "core/dates.h"
#include "core/month_window.h"
#include "core/store.h"
#include "core/walks.h"

namespace {
// The continued fraction of the incomplete beta function, evaluated by the modified
// Lentz method; it converges fast for x < (a + 1) / (a + b + 2).
double BetaFraction(double x, double a, double b) {
    constexpr double Tiny = 1e-300;
    constexpr double Precision = 1e-15;
    double c = 1.0;
    double d = 1.0 - (a + b) * x / (a + 1.0);
    if (std::fabs(d) < Tiny) d = Tiny;
    d = 1.0 / d;
    double fraction = d;
    for (int m = 1; m <= 1000; ++m) {
        // The even step, then the odd one, of the fraction's terms.
        double even = m * (b - m) * x / ((a + 2.0 * m - 1.0) * (a + 2.0 * m));
        d = 1.0 + even * d;
        if (std::fabs(d) < Tiny) d = Tiny;
        c = 1.0 + even / c;
        if (std::fabs(c) < Tiny) c = Tiny;
        d = 1.0 / d;
        fraction *= d * c;
        double odd = -(a + m) * (a + b + m) * x / ((a + 2.0 * m) * (a + 2.0 * m + 1.0));
        d = 1.0 + odd * d;
        if (std::fabs(d) < Tiny) d = Tiny;
        c = 1.0 + odd / c;
        if (std::fabs(c) < Tiny) c = Tiny;
        d = 1.0 / d;
        double step = d * c;
        fraction *= step;
        if (std::fabs(step - 1.0) < Precision) break;
    }
    return fraction;
}

// P(T <= t) for Student's t with the given degrees of freedom.
double StudentTDistribution(double t, int degrees) {
    double n = degrees;
    double tail = 0.5 * RegularizedIncompleteBeta(n / (n + t * t), n / 2.0, 0.5);
    return t >= 0.0 ? 1.0 - tail : tail;
}
}  // namespace

double RegularizedIncompleteBeta(double x, double a, double b) {
    if (x <= 0.0) return 0.0;
    if (x >= 1.0) return 1.0;
    double logFront = std::lgamma(a + b) - std::lgamma(a) - std::lgamma(b) + a * std::log(x) + b * std::log1p(-x);
    double front = std::exp(logFront);
    // The fraction converges on the side of the mean; the other side by symmetry.
    if (x < (a + 1.0) / (a + b + 2.0)) return front * BetaFraction(x, a, b) / a;
    return 1.0 - front * BetaFraction(1.0 - x, b, a) / b;
}

double StudentTQuantile(double p, int degrees) {
    if (p == 0.5) return 0.0;
    if (p < 0.5) return -StudentTQuantile(1.0 - p, degrees);
    // The distribution is increasing in t: halve a bracket until it is as narrow as a
    // double tells. With one degree of freedom t(0.9999) is about 3183, far inside.
    double low = 0.0;
    double high = 1.0;
    while (StudentTDistribution(high, degrees) < p && high < 1e12) high *= 2.0;
    for (int step = 0; step < 200 && high - low > 1e-13 * high; ++step) {
        double middle = 0.5 * (low + high);
        if (StudentTDistribution(middle, degrees) < p)
            low = middle;
        else
            high = middle;
    }
    return 0.5 * (low + high);
}

namespace {
// The range around nextStart, its first day kept clear of the shortest cycle the
// calendar takes after the latest start.
NextStartRange RangeOfHalfWidth(Int16 half, const CalendarDate& nextStart, const CalendarDate& latestStart) {
    NextStartRange range;
    if (half < 0) return range;
    range.Known = true;
    range.HalfWidth = half;
    range.From = AddDays(nextStart, -half);
    range.To = AddDays(nextStart, half);
    const CalendarDate earliest = AddDays(latestStart, ShortestPlausibleCycle);
    if (DayNumber(range.From) < DayNumber(earliest)) range.From = earliest;
    // A mean below the shortest cycle leaves no room before nextStart at all.
    if (DayNumber(range.To) < DayNumber(range.From)) range.To = range.From;
    range.EarlyDays = static_cast<Int16>(DayNumber(nextStart) - DayNumber(range.From));
    if (range.EarlyDays < 0) range.EarlyDays = 0;
    return range;
}

// From count lengths whose squared deviations from their mean sum to squares: the
// spread of her cycles shrunk towards the typical one, and the t of the pooled degrees
// of freedom, widened for one cycle more than the mean was taken over.
Int16 HalfWidthOfSquares(double squares, long count) {
    const double typical = TypicalCycleDeviation * TypicalCycleDeviation;
    const double degrees = static_cast<double>(TypicalDeviationWeight + count - 1);
    const double deviation = std::sqrt((TypicalDeviationWeight * typical + squares) / degrees);
    const double t = StudentTQuantile(0.5 + NextStartRangeCoverage / 2.0, static_cast<int>(degrees));
    const double half = t * deviation * std::sqrt(1.0 + 1.0 / static_cast<double>(count));
    // Starts fall on whole days: a range h days either side holds every start whose
    // error is under h + 1/2 day, so h is the whole number with h + 1/2 nearest the
    // half-width. Rounding the half-width itself would hold up to half a day more on
    // each side, which in cycles a day or two apart is several percent more than 90.
    // The hair keeps a whole half-width whole whether from the lengths or the sums.
    return static_cast<Int16>(std::floor(half + 1e-9));
}
}  // namespace

Int16 NextStartHalfWidth(const Int16* lengths, Int16 count) {
    if (count < 2) return -1;
    double sum = 0.0;
    for (Int16 i = 0; i < count; ++i) sum += lengths[i];
    double mean = sum / count;
    double squares = 0.0;
    for (Int16 i = 0; i < count; ++i) squares += (lengths[i] - mean) * (lengths[i] - mean);
    return HalfWidthOfSquares(squares, count);
}

NextStartRange RangeOfNextStart(const Int16* lengths, Int16 count, const CalendarDate& nextStart,
                                const CalendarDate& latestStart) {
    return RangeOfHalfWidth(NextStartHalfWidth(lengths, count), nextStart, latestStart);
}

Int16 NextStartHalfWidth(const CycleSums& sums) {
    if (sums.Count < 2) return -1;
    // n times the squared deviations from the mean, exact in whole numbers: no rounding
    // piles up however many cycles came and went.
    const long scaled = sums.Count * sums.Squares - sums.Sum * sums.Sum;
    return HalfWidthOfSquares(static_cast<double>(scaled) / static_cast<double>(sums.Count), sums.Count);
}

NextStartRange RangeOfNextStart(const CycleSums& sums, const CalendarDate& nextStart, const CalendarDate& latestStart) {
    return RangeOfHalfWidth(NextStartHalfWidth(sums), nextStart, latestStart);
}

namespace {
// The store's latest tagged start; Day 0 when none is tagged.
CalendarDate LatestTaggedStart() {
    CalendarDate latest;
    ForEachTaggedStart([&](Int16 day, Int16 column) {
        latest.Day = day;
        MonthOf(column, latest.Month, latest.Year);
    });
    return latest;
}

// Days today lies after day, when the latest start comes before day; else 0.
long DaysAfter(const CalendarDate& day, const CalendarDate& latestStart, const CalendarDate& today) {
    long last = DayNumber(day);
    if (DayNumber(latestStart) >= last) return 0;
    long after = DayNumber(today) - last;
    return after > 0 ? after : 0;
}
}  // namespace

NextStartRange CalendarNextStartRange(const PredictionResults& results) {
    Int16 lengths[MaxCycleStarts];
    Int16 count = Data.CycleCount < MaxCycleStarts ? Data.CycleCount : MaxCycleStarts;
    for (Int16 i = 1; i <= count; ++i) lengths[i - 1] = Data.CycleLength[i];
    return RangeOfNextStart(lengths, count, results.NextStart, LatestTaggedStart());
}

long OverdueDays(const CalendarDate& nextStart, const CalendarDate& latestStart, const CalendarDate& today) {
    return DaysAfter(nextStart, latestStart, today);
}

long LateDays(const NextStartRange& range, const CalendarDate& latestStart, const CalendarDate& today) {
    if (!range.Known) return 0;
    return DaysAfter(range.To, latestStart, today);
}

namespace {
CalendarDate StoreToday() {
    CalendarDate today;
    GetToday(today.Day, today.Month, today.Year);
    return today;
}
}  // namespace

long OverdueToday(const PredictionResults& results) {
    const CalendarDate latest = LatestTaggedStart();
    if (latest.Day == 0) return 0;
    return OverdueDays(results.NextStart, latest, StoreToday());
}

long LateToday(const NextStartRange& range) {
    const CalendarDate latest = LatestTaggedStart();
    if (latest.Day == 0) return 0;
    return LateDays(range, latest, StoreToday());
}
