#include "analysis/next_start_range.h"

#include <cmath>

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
NextStartRange RangeOfHalfWidth(Int16 half, const CalendarDate& nextStart) {
    NextStartRange range;
    if (half < 0) return range;
    range.Known = true;
    range.HalfWidth = half;
    range.From = AddDays(nextStart, -half);
    range.To = AddDays(nextStart, half);
    return range;
}

Int16 HalfWidthOfDeviation(double deviation, int count) {
    double t = StudentTQuantile(0.5 + NextStartRangeCoverage / 2.0, count - 1);
    double half = t * deviation * std::sqrt(1.0 + 1.0 / count);
    // Half up; a hair below a half from the sums stays below.
    return static_cast<Int16>(std::floor(half + 0.5));
}
}  // namespace

Int16 NextStartHalfWidth(const Int16* lengths, Int16 count) {
    if (count < 2) return -1;
    double sum = 0.0;
    for (Int16 i = 0; i < count; ++i) sum += lengths[i];
    double mean = sum / count;
    double squares = 0.0;
    for (Int16 i = 0; i < count; ++i) squares += (lengths[i] - mean) * (lengths[i] - mean);
    return HalfWidthOfDeviation(std::sqrt(squares / (count - 1)), count);
}

NextStartRange RangeOfNextStart(const Int16* lengths, Int16 count, const CalendarDate& nextStart) {
    return RangeOfHalfWidth(NextStartHalfWidth(lengths, count), nextStart);
}

Int16 NextStartHalfWidth(const CycleSums& sums) {
    if (sums.Count < 2) return -1;
    // n times the squared deviations from the mean, exact in whole numbers: no rounding
    // piles up however many cycles came and went.
    const long scaled = sums.Count * sums.Squares - sums.Sum * sums.Sum;
    double squares = static_cast<double>(scaled) / static_cast<double>(sums.Count);
    double deviation = std::sqrt(squares / static_cast<double>(sums.Count - 1));
    return HalfWidthOfDeviation(deviation, static_cast<int>(sums.Count));
}

NextStartRange RangeOfNextStart(const CycleSums& sums, const CalendarDate& nextStart) {
    return RangeOfHalfWidth(NextStartHalfWidth(sums), nextStart);
}

NextStartRange CalendarNextStartRange(const PredictionResults& results) {
    Int16 lengths[MaxCycleStarts];
    Int16 count = Data.CycleCount < MaxCycleStarts ? Data.CycleCount : MaxCycleStarts;
    for (Int16 i = 1; i <= count; ++i) lengths[i - 1] = Data.CycleLength[i];
    return RangeOfNextStart(lengths, count, results.NextStart);
}

long OverdueDays(const CalendarDate& nextStart, const CalendarDate& latestStart, const CalendarDate& today) {
    long expected = DayNumber(nextStart);
    if (DayNumber(latestStart) >= expected) return 0;
    long late = DayNumber(today) - expected;
    return late > 0 ? late : 0;
}

long OverdueToday(const PredictionResults& results) {
    CalendarDate latest;
    ForEachTaggedStart([&](Int16 day, Int16 column) {
        latest.Day = day;
        MonthOf(column, latest.Month, latest.Year);
    });
    if (latest.Day == 0) return 0;
    CalendarDate today;
    GetToday(today.Day, today.Month, today.Year);
    return OverdueDays(results.NextStart, latest, today);
}
