#include "analysis/temperature_method.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "analysis/calendar_method.h"
#include "analysis/cycle_lengths.h"
#include "core/month_window.h"
#include "core/store.h"
#include "core/store_invariants.h"
#include "tests/support/store_day.h"

namespace {
struct Date {
    Int16 day, month, year;
};

// Lets the day run over before it corrects it: 31 December becomes day 32, then day 1 of month 13,
// then 1 January of the next year.
Date DaysAfter(Date date, int days) {
    for (int i = 0; i < days; ++i) {
        if (++date.day <= DaysInMonth(date.month, date.year)) continue;
        date.day = 1;
        if (++date.month > 12) {
            date.month = 1;
            ++date.year;
        }
    }
    return date;
}

double& Cell(Date date) { return Data.Temperature(date.day, ColumnOf(date.month, date.year)); }

// Eleven low days from day 3 and three high ones: the shift is recognised on day 16.
std::vector<double> ShiftOnDay16() {
    // Index 0 goes to day 3, so the low days are 3 to 13 and the high ones 14, 15 and 16. The
    // shift day expected for it is 13, three before the day of recognition.
    std::vector<double> readings(11, 36.4);
    readings.insert(readings.end(), 3, 36.7);
    return readings;
}

class TemperatureMethodTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetStore();
        SetStoreDay(31, 12, 2024);
    }

    // Sets the mark in the temperature cell and the flag in CycleStart together. The lengths are
    // not rebuilt here, so a caller that needs them runs BuildCycleLengths after the last tag.
    static void Tag(Date date) {
        Cell(date) = StartDayMark;
        Data.CycleStart(date.day, ColumnOf(date.month, date.year)) = 1;
        Data.HaveCycleData = true;
    }
    // Tags a start on first and after each length; returns the starts.
    static std::vector<Date> TagCycles(Date first, const std::vector<int>& lengths) {
        std::vector<Date> starts{first};
        for (int length : lengths) starts.push_back(DaysAfter(starts.back(), length));
        for (const Date& start : starts) Tag(start);
        BuildCycleLengths();
        return starts;
    }
    // Readings on the days 3, 4, ... of the cycle begun on start, as far as the window
    // goes; a next start keeps its mark.
    static void PutReadings(Date start, const std::vector<double>& readings) {
        for (size_t i = 0; i < readings.size(); ++i) {
            Date date = DaysAfter(start, static_cast<int>(3 + i));
            // Tested before Cell is called, so no column past the window is ever written.
            if (ColumnOf(date.month, date.year) > WindowColumns) break;
            double& cell = Cell(date);
            if (cell != StartDayMark) cell = readings[i];
        }
    }
};

// 40.0 stays and 40.9 is converted, so the limit lies between them; zeros, readings still due and
// the start mark must come through unchanged. No cycle lengths are built here, so the rewriting
// must work without a complete cycle.
TEST_F(TemperatureMethodTest, FahrenheitReadingsAreRewrittenInCelsius) {
    struct Case {
        double before, after;
    } cases[] = {{98.6, 37.0}, {104.0, 40.0}, {40.0, 40.0}, {40.9, 40.9 / 1.8 - 32 / 1.8},
                 {36.6, 36.6}, {ReadingDue, ReadingDue}, {0.0, 0.0}};
    Date day{1, 6, 2024};
    Tag({31, 5, 2024});
    for (const auto& c : cases) Cell(day = DaysAfter(day, 1)) = c.before;

    PredictionResults results;
    DetectTemperatureShifts(results);

    day = {1, 6, 2024};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        EXPECT_NEAR(Cell(day = DaysAfter(day, 1)), c.after, 1e-9);
    }
    EXPECT_EQ(Cell({31, 5, 2024}), StartDayMark);
    EXPECT_EQ(StoreInvariantViolation(), nullptr);
}

TEST_F(TemperatureMethodTest, TheShiftSearchFollowsItsSteps) {
    struct Case {
        const char* name;
        int length;
        std::vector<double> readings;  // from day 3 of the cycle
        Int16 shiftDay;
    } cases[] = {
        {"three high days after eleven low ones", 28, ShiftOnDay16(), 13},
        {"Fahrenheit readings are converted first", 28,
         {97.52, 97.52, 97.52, 97.52, 97.52, 97.52, 97.52, 97.52, 97.52, 97.52, 97.52, 98.06, 98.06, 98.06}, 13},
        {"a missing reading in the baseline window", 28,
         {36.4, 36.4, 36.4, 36.4, ReadingDue, 36.4, 36.4, 36.4, 36.4, 36.4, 36.4, 36.7, 36.7, 36.7}, 0},
        {"three high days with too little excess, then a fourth", 28,
         {36.4, 36.4, 36.4, 36.4, 36.4, 36.4, 36.4, 36.4, 36.55, 36.55, 36.55, 36.65}, 0},
        {"a low day that keeps the excess resets the run", 28,
         {36.4, 36.4, 36.4, 36.4, 36.4, 36.4, 36.4, 36.4, 36.55, 36.55, 36.55, 36.65, 36.45, 36.6, 36.6, 36.6}, 15},
        {"a low day that empties the excess keeps the run", 28,
         {36.4, 36.4, 36.4, 36.4, 36.4, 36.4, 36.4, 36.4, 36.6, 36.6, 36.0, 36.8}, 11},
        {"the next start day is never searched", 20,
         {36.4, 36.4, 36.4, 36.4, 36.4, 36.4, 36.4, 36.4, 36.4, 36.4, 36.4, 36.4, 36.4, 36.4, 36.4, 36.8, 36.8}, 0},
        {"the day before the next start is searched", 21,
         {36.4, 36.4, 36.4, 36.4, 36.4, 36.4, 36.4, 36.4, 36.4, 36.4, 36.4, 36.4, 36.4, 36.4, 36.4, 36.8, 36.8, 36.8},
         17},
        {"a cycle shorter than 11 days has the next start in its window", 9,
         {36.4, 36.4, 36.4, 36.4, 36.4, 36.4, 36.4, 36.4, 36.7, 36.7, 36.7}, 0},
        {"a cycle far longer than 40 days", 120,
         [] {
             std::vector<double> readings(97, 36.4);
             readings.insert(readings.end(), 3, 36.8);
             return readings;
         }(),
         99},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetStore();
        std::vector<Date> starts = TagCycles({1, 3, 2024}, {c.length});
        PutReadings(starts[0], c.readings);

        PredictionResults results;
        DetectTemperatureShifts(results);
        EXPECT_EQ(results.ShiftDay[1], c.shiftDay);
        EXPECT_EQ(results.ShiftCount, c.shiftDay > 0 ? 1 : 0);
    }
}

TEST_F(TemperatureMethodTest, EachCycleIsJudgedByItself) {
    std::vector<Date> starts = TagCycles({1, 1, 2024}, {28, 28, 28});
    for (int k = 0; k < 3; ++k) PutReadings(starts[k], ShiftOnDay16());
    // Takes away day 7 of the second cycle, a baseline day, which must spoil that cycle alone.
    Cell(DaysAfter(starts[1], 7)) = ReadingDue;

    PredictionResults results;
    DetectTemperatureShifts(results);
    EXPECT_EQ(results.ShiftDay[1], 13);
    EXPECT_EQ(results.ShiftDay[2], 0);
    EXPECT_EQ(results.ShiftDay[3], 13);
    EXPECT_EQ(results.ShiftCount, 2);
}

// The description of a cycle agrees with the method and tells why it decided so, in
// Celsius, without changing the store.
TEST_F(TemperatureMethodTest, EachCycleIsDescribedAsTheMethodJudgedIt) {
    std::vector<Date> starts = TagCycles({1, 1, 2024}, {28, 28, 28, 28, 28});
    PutReadings(starts[0], ShiftOnDay16());
    PutReadings(starts[1], ShiftOnDay16());
    Cell(DaysAfter(starts[1], 7)) = ReadingDue;  // a baseline day without a reading
    PutReadings(starts[2], std::vector<double>(25, 36.4));  // flat: no rise
    // In Fahrenheit, the rise after a low day that empties the excess: the run goes on.
    std::vector<double> fahrenheit(11, 97.5);
    for (double f : {98.1, 97.0, 98.1, 98.1}) fahrenheit.push_back(f);
    PutReadings(starts[3], fahrenheit);
    // High days between low ones that empty the excess count on: the rise is the fourth.
    PutReadings(starts[4], {36.4, 36.4, 36.4, 36.4, 36.4, 36.4, 36.4, 36.4, 36.6, 36.3, 36.6, 36.3, 36.6, 36.3, 36.8,
                            36.8, 36.8});
    const Store before = Data;

    // The rise is the run of high days that completed the count; in the fourth cycle the
    // count began with the scattered high day 14, before the low day 15.
    struct Expected {
        ShiftVerdict verdict;
        // Cycle days, except earlierHigh, which is a number of days; 0 without a shift. In the
        // fourth cycle days 14, 16 and 17 count, and the low day 15 parts them: the rise is 16,
        // the first counted day 14, and one high day came earlier.
        Int16 rise, firstCounted, earlierHigh, recognised;
        double reference;
        // In the fifth cycle day 15 is the third high day, but each low day at 36.3 wiped out the
        // excess before it, so only 0.1 is there. From day 17 on the excess would do, but the
        // count has gone past three.
        std::vector<int> countedHigh;
    } expected[] = {
        {ShiftVerdict::Shift, 14, 14, 0, 16, 36.5, {14, 15, 16}},
        {ShiftVerdict::TooFewReadings, 0, 0, 0, 0, 0.0, {}},
        {ShiftVerdict::NoRise, 0, 0, 0, 0, 36.5, {}},
        {ShiftVerdict::Shift, 16, 14, 1, 17, (97.5 - 32) * 5 / 9 + 0.1, {14, 16, 17}},
        {ShiftVerdict::RunCountedPastThree, 0, 0, 0, 0, 36.5, {11, 13, 15, 17, 18, 19}},
    };
    for (Int16 cycle = 1; cycle <= 5; ++cycle) {
        SCOPED_TRACE(cycle);
        TemperatureCycleDetail detail;
        ASSERT_TRUE(DescribeTemperatureCycle(cycle, detail));
        const Expected& e = expected[cycle - 1];
        EXPECT_EQ(detail.Verdict, e.verdict);
        EXPECT_EQ(detail.RiseDay, e.rise);
        EXPECT_EQ(detail.FirstCountedDay, e.firstCounted);
        EXPECT_EQ(detail.EarlierHighDays, e.earlierHigh);
        EXPECT_EQ(detail.RecognisedDay, e.recognised);
        std::vector<int> counted;
        for (int n = 0; n < TemperatureCycleDetail::MostDays; ++n)
            if (detail.CountedHigh[n]) counted.push_back(n);
        EXPECT_EQ(counted, e.countedHigh);
        EXPECT_NEAR(detail.ReferenceLevel, e.reference, 1e-9);
        EXPECT_EQ(detail.Length, 28);
        EXPECT_EQ(detail.Start.Day, starts[cycle - 1].day);
        EXPECT_EQ(detail.Reading[0], 0.0);  // the start day takes no reading
    }
    TemperatureCycleDetail fourth;
    DescribeTemperatureCycle(4, fourth);
    EXPECT_NEAR(fourth.Reading[3], (97.5 - 32) * 5 / 9, 1e-9);
    EXPECT_FALSE(DescribeTemperatureCycle(6, fourth));  // the cycle in progress
    EXPECT_FALSE(DescribeTemperatureCycle(0, fourth));
    for (Int16 column = 1; column <= WindowColumns; ++column)
        for (Int16 day = 1; day <= GridDays; ++day) ASSERT_EQ(Data.Temperature(day, column), before.Temperature(day, column));

    // Runs only after the comparison with the copy, since the detection rewrites Fahrenheit
    // readings in the store.
    PredictionResults results;
    DetectTemperatureShifts(results);
    for (Int16 cycle = 1; cycle <= 5; ++cycle) {
        TemperatureCycleDetail detail;
        DescribeTemperatureCycle(cycle, detail);
        EXPECT_EQ(detail.OvulationDay, results.ShiftDay[cycle]) << cycle;
    }
}

// The baseline's days 3 to 10 must all be the cycle's own: a cycle that ends by day 10 is
// not judged, whatever the next cycle holds, and its start mark never goes into a mean.
// The next cycle has readings from its first day and a shift of its own, found as before.
TEST_F(TemperatureMethodTest, ACycleEndingByDayTenIsTooShortToJudge) {
    struct Case {
        int length;
        ShiftVerdict verdict;
        double reference;
    } cases[] = {
        {1, ShiftVerdict::TooShort, 0.0},  {2, ShiftVerdict::TooShort, 0.0}, {7, ShiftVerdict::TooShort, 0.0},
        {10, ShiftVerdict::TooShort, 0.0}, {11, ShiftVerdict::NoRise, 36.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        ResetStore();
        std::vector<Date> starts = TagCycles({1, 6, 2024}, {c.length, 28});
        for (int n = 1; n < c.length; ++n) Cell(DaysAfter(starts[0], n)) = 36.4;
        for (int n = 1; n < 28; ++n) Cell(DaysAfter(starts[1], n)) = n <= 13 ? 36.4 : 36.7;

        TemperatureCycleDetail detail;
        ASSERT_TRUE(DescribeTemperatureCycle(1, detail));
        EXPECT_EQ(detail.Verdict, c.verdict);
        EXPECT_NEAR(detail.ReferenceLevel, c.reference, 1e-9);
        EXPECT_NEAR(detail.BaselineMean, c.reference > 0 ? 36.4 : 0.0, 1e-9);
        PredictionResults results;
        DetectTemperatureShifts(results);
        EXPECT_EQ(results.ShiftDay[1], 0);
        EXPECT_EQ(results.ShiftDay[2], 13);
        EXPECT_EQ(results.ShiftCount, 1);
    }
}

// Days past the end of the window read as no reading, and a cycle length that a loaded
// file left far longer than the window walks out of it without touching anything.
TEST_F(TemperatureMethodTest, SearchesStayInsideTheWindow) {
    struct Case {
        const char* name;
        std::vector<Date> starts;
        Int16 length;  // 0: as BuildCycleLengths derives it
    } cases[] = {
        {"a short cycle at the end of the window", {{25, 12, 2024}, {30, 12, 2024}}, 0},
        {"a length longer than the window", {{1, 12, 2024}, {31, 12, 2024}}, 700},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetStore();
        for (const Date& start : c.starts) Tag(start);
        BuildCycleLengths();
        if (c.length > 0) Data.CycleLength[1] = c.length;
        PutReadings(c.starts[0], std::vector<double>(8, 36.4));

        PredictionResults results;
        DetectTemperatureShifts(results);
        EXPECT_EQ(results.ShiftDay[1], 0);
        EXPECT_EQ(results.ShiftCount, 0);
    }
}

// Counted from a latest start on 1 March, n days later is the (1 + n)th of March.
TEST_F(TemperatureMethodTest, LutealStatisticsGiveTheWindowAndThePhase) {
    struct Case {
        const char* name;
        std::vector<Int16> lengths;
        std::vector<Int16> shiftDays;
        double lutealMean, lutealSpread;
        Int16 ovulationFrom, ovulationTo, fertileFrom, fertileTo;  // days after the latest start
    } cases[] = {
        {"28, 30 and 29 days, shifts 13, 16 and 13", {28, 30, 29}, {13, 16, 13}, 15.0, 1.64 / std::sqrt(3.0), 13, 15,
         10, 16},
        {"a single cycle with a shift", {28}, {13}, 15.0, 0.0, 13, 13, 10, 14},
        {"cycles without a shift take no part", {28, 30, 29}, {13, 0, 13}, 15.5, 1.64 / 2, 13, 14, 10, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetStore();
        Tag({1, 3, 2024});
        Data.CycleCount = static_cast<Int16>(c.lengths.size());
        PredictionResults results;
        for (size_t k = 0; k < c.lengths.size(); ++k) {
            Data.CycleLength[static_cast<long>(k + 1)] = c.lengths[k];
            results.ShiftDay[static_cast<long>(k + 1)] = c.shiftDays[k];
            if (c.shiftDays[k] > 0) ++results.ShiftCount;
        }
        CycleStatistics(results);
        TemperatureOvulation(results);
        TemperatureFertilePhase(results);

        EXPECT_DOUBLE_EQ(results.LutealMean, c.lutealMean);
        EXPECT_NEAR(results.LutealSpread, c.lutealSpread, 1e-12);
        auto expectMarch = [](const CalendarDate& date, Int16 days, const char* what) {
            EXPECT_EQ(date.Day, 1 + days) << what;
            EXPECT_EQ(date.Month, 3) << what;
            EXPECT_EQ(date.Year, 2024) << what;
        };
        expectMarch(results.TemperatureOvulationFrom, c.ovulationFrom, "ovulation from");
        expectMarch(results.TemperatureOvulationTo, c.ovulationTo, "ovulation to");
        expectMarch(results.TemperatureFertileFrom, c.fertileFrom, "fertile from");
        expectMarch(results.TemperatureFertileTo, c.fertileTo, "fertile to");
    }
}
}  // namespace
