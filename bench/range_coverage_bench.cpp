// Prints how often the next start falls inside its 90 % range, on simulated histories:
// each history is one woman's cycles, drawn from a normal spread of her own around a
// mean of her own and rounded to whole days; the range is foretold from the cycles
// before each judged one, as the program foretells it, and the judged start is either
// inside it or not. Figures, not a pass or a fail. The seeds are fixed, so two runs
// print the same figures.
//
// Three kinds of history, each of many women:
//   regular    cycles that vary by 1 to 2.5 days (standard deviation), judged with 6 to
//              12 cycles before them, as after half a year to a year of records;
//   variable   cycles that vary by 4 to 7 days, judged in the same way;
//   few        cycles that vary by 1.5 to 5 days, judged with 2, 3 or 4 cycles before.
// A drawn cycle under 15 days is drawn again: the calendar takes no start that makes one.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "analysis/next_start_range.h"
#include "analysis/prediction.h"
#include "core/dates.h"

namespace {
constexpr int Women = 20000;
constexpr Int16 ShortestDrawn = 15;

// A small generator of its own, so that every library draws the same numbers.
class Draws {
public:
    explicit Draws(std::uint64_t seed) : state_(seed) {}
    double Uniform() {  // in (0, 1)
        // splitmix64
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        z ^= z >> 31;
        return (static_cast<double>(z >> 11) + 0.5) / 9007199254740992.0;
    }
    double Between(double low, double high) { return low + (high - low) * Uniform(); }
    double Normal() {  // Box and Muller, one of the pair
        const double pi = 3.14159265358979323846;
        return std::sqrt(-2.0 * std::log(Uniform())) * std::cos(2.0 * pi * Uniform());
    }

private:
    std::uint64_t state_;
};

struct Kind {
    const char* name;
    std::uint64_t seed;
    double meanLow, meanHigh;        // of a woman's own mean length
    double deviationLow, deviationHigh;  // of her own standard deviation
    int judgedFrom, judgedTo;        // cycles before a judged one
};

constexpr Kind Kinds[] = {
    {"regular", 0x5EED0001, 26.0, 31.0, 1.0, 2.5, 6, 12},
    {"variable", 0x5EED0002, 27.0, 33.0, 4.0, 7.0, 6, 12},
    {"few", 0x5EED0003, 26.0, 32.0, 1.5, 5.0, 2, 4},
};

// The half-width as it was before the spread was shrunk towards the typical one: her
// own standard deviation alone, with n - 1 degrees of freedom.
Int16 HalfWidthOfHerOwnSpread(const std::vector<Int16>& lengths, size_t count) {
    double mean = 0.0;
    for (size_t i = 0; i < count; ++i) mean += lengths[i];
    mean /= static_cast<double>(count);
    double squares = 0.0;
    for (size_t i = 0; i < count; ++i) squares += (lengths[i] - mean) * (lengths[i] - mean);
    const double n = static_cast<double>(count);
    const double t = StudentTQuantile(0.5 + NextStartRangeCoverage / 2.0, static_cast<int>(count) - 1);
    return static_cast<Int16>(std::floor(t * std::sqrt(squares / (n - 1.0)) * std::sqrt(1.0 + 1.0 / n) + 0.5));
}

struct Tally {
    long judged = 0;
    long inside = 0;
    long insideBefore = 0;  // inside the range of her own spread alone
    long halfWidths = 0;
    long pastExpected = 0;        // the start came after the expected day
    long pastExpectedInside = 0;  // and still inside the range
    long afterRange = 0;          // after the range's last day: late
    long floorClipped = 0;        // ranges whose first day the 15-day floor moved
    void Add(bool in, bool inBefore, const NextStartRange& range, long error) {
        ++judged;
        if (in) ++inside;
        if (inBefore) ++insideBefore;
        halfWidths += range.HalfWidth;
        if (error > 0) {
            ++pastExpected;
            if (in) ++pastExpectedInside;
        }
        if (error > range.HalfWidth) ++afterRange;
        if (range.EarlyDays < range.HalfWidth) ++floorClipped;
    }
};

double Percent(long part, long whole) { return whole > 0 ? 100.0 * part / whole : 0.0; }

Tally Simulate(const Kind& kind) {
    Draws draws(kind.seed);
    Tally tally;
    const CalendarDate first{1, 1, 2020};
    for (int woman = 0; woman < Women; ++woman) {
        const double mean = draws.Between(kind.meanLow, kind.meanHigh);
        const double deviation = draws.Between(kind.deviationLow, kind.deviationHigh);
        std::vector<Int16> lengths;
        for (int k = 0; k <= kind.judgedTo; ++k) {
            Int16 length = 0;
            do length = Round(mean + deviation * draws.Normal());
            while (length < ShortestDrawn);
            lengths.push_back(length);
        }
        CalendarDate latest = first;
        long sum = 0;
        for (int n = 1; n <= kind.judgedTo; ++n) {
            latest = AddDays(latest, lengths[n - 1]);
            sum += lengths[n - 1];
            if (n < kind.judgedFrom) continue;
            // As the calendar method has it: the unrounded mean, rounded once for the day.
            const CalendarDate expected = AddDays(latest, Round(static_cast<double>(sum) / n));
            const CalendarDate actual = AddDays(latest, lengths[n]);
            const NextStartRange range = RangeOfNextStart(lengths.data(), static_cast<Int16>(n), expected, latest);
            const long day = DayNumber(actual);
            const bool in = range.Known && day >= DayNumber(range.From) && day <= DayNumber(range.To);
            const long error = day - DayNumber(expected);
            const Int16 before = HalfWidthOfHerOwnSpread(lengths, static_cast<size_t>(n));
            tally.Add(in, error >= -before && error <= before, range, error);
        }
    }
    return tally;
}
}  // namespace

int main() {
    std::printf("The next start inside its 90 %% range, one cycle ahead, on simulated histories\n");
    std::printf("(%d women a kind, fixed seeds; the spread shrunk towards %.0f days with the weight of %d %s)\n\n",
                Women, TypicalCycleDeviation, TypicalDeviationWeight, TypicalDeviationWeight == 1 ? "cycle" : "cycles");
    std::printf("  kind      deviation  cycles before  judged   inside  mean +-   her own spread alone\n");
    for (const Kind& kind : Kinds) {
        const Tally t = Simulate(kind);
        std::printf("  %-9s %4.1f-%-4.1f   %5d-%-2d      %7ld  %5.1f %%  %5.2f    %5.1f %%\n", kind.name,
                    kind.deviationLow, kind.deviationHigh, kind.judgedFrom, kind.judgedTo, t.judged,
                    Percent(t.inside, t.judged), static_cast<double>(t.halfWidths) / static_cast<double>(t.judged),
                    Percent(t.insideBefore, t.judged));
    }
    std::printf("\n  kind      after the expected day   of those inside the range   after the range (late)   "
                "first day moved by the 15-day floor\n");
    for (const Kind& kind : Kinds) {
        const Tally t = Simulate(kind);
        std::printf("  %-9s %15.1f %%   %22.1f %%   %18.1f %%   %17.2f %%\n", kind.name,
                    Percent(t.pastExpected, t.judged), Percent(t.pastExpectedInside, t.pastExpected),
                    Percent(t.afterRange, t.judged), Percent(t.floorClipped, t.judged));
    }
    return 0;
}
