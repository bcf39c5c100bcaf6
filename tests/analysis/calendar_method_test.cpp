/*
 * Checks the rounding, the statistics of the cycle lengths and the dates the calendar method
 * derives from them. The cases write starts and lengths straight into the shared store, so the
 * lengths need not fit the tagged starts. Predicted dates count from the latest start, and the
 * column of a start depends on the store's day, which therefore has to be set before a start is
 * tagged.
 */
#include "analysis/calendar_method.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/month_window.h"
#include "core/store.h"
#include "tests/support/store_day.h"

namespace {
struct Date {
    Int16 day, month, year;
};

void ExpectDate(const CalendarDate& actual, Date expected, const char* what) {
    EXPECT_EQ(actual.Day, expected.day) << what;
    EXPECT_EQ(actual.Month, expected.month) << what;
    EXPECT_EQ(actual.Year, expected.year) << what;
}

class CalendarMethodTest : public ::testing::Test {
protected:
    void SetUp() override { ResetStore(); }

    static void Tag(Date date) {
        Int16 column = ColumnOf(date.month, date.year);
        Data.CycleStart(date.day, column) = 1;
        Data.Temperature(date.day, column) = StartDayMark;
        Data.HaveCycleData = true;
    }
    // Fills the list without going through the tagged starts. The store counts cycles from 1, the
    // vector from 0, hence the shift by one.
    static void SetLengths(const std::vector<Int16>& lengths) {
        Data.CycleCount = static_cast<Int16>(lengths.size());
        for (size_t i = 0; i < lengths.size(); ++i) Data.CycleLength[static_cast<long>(i + 1)] = lengths[i];
    }
};

// 14.5, 28.5, -2.5 and both halves next to zero would come out differently if halves went to the
// even neighbour.
TEST(RoundTest, HalvesGoAwayFromZero) {
    struct Case {
        double value;
        Int16 rounded;
    } cases[] = {{14.5, 15}, {28.5, 29}, {-2.5, -3}, {1.52, 2}, {0.947, 1}, {4.1, 4},
                 {2.49, 2},  {-0.4, 0},  {-0.5, -1}, {0.5, 1},  {0.0, 0},   {18.6, 19}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(Round(c.value), c.rounded);
    }
}

// The spread rests on the sample deviation, which divides by one less than the count: 26 and 31
// lie 2.5 from their mean, 12.5 / 1 has the root 3.536, and the result rounds to 4. A single cycle
// would divide by zero there and is expected to give 0.
TEST_F(CalendarMethodTest, StatisticsOfTheCycleLengths) {
    struct Case {
        std::vector<Int16> lengths;
        double mean;
        Int16 shortest, longest;
        double spread;
    } cases[] = {
        {{27, 29, 31, 26, 30}, 28.6, 26, 31, 2.0},  // spread Round(2.07 / sqrt 5 * 1.64) = Round(1.52)
        {{28}, 28.0, 28, 28, 0.0},
        {{26, 31}, 28.5, 26, 31, 4.0},  // Round(3.536 / sqrt 2 * 1.64) = Round(4.1)
        {{28, 30, 29}, 29.0, 28, 30, 1.0},  // Round(0.947)
        {{15, 40, 15, 40}, 27.5, 15, 40, 12.0},  // s = 14.43, Round(11.84)
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lengths.size() << " cycles, first " << c.lengths[0]);
        SetLengths(c.lengths);
        PredictionResults results;
        CycleStatistics(results);
        EXPECT_DOUBLE_EQ(results.MeanCycleLength, c.mean);
        EXPECT_EQ(results.ShortestCycle, c.shortest);
        EXPECT_EQ(results.LongestCycle, c.longest);
        EXPECT_EQ(results.CycleSpread, c.spread);
    }
}

// Counted from a latest start on 1 March, n days later is the (1 + n)th of March.
TEST_F(CalendarMethodTest, PredictionsCountForwardFromTheLatestStart) {
    // The expected days follow from the lengths. Ovulation runs from 14 to 10 days before the next
    // start, the fertile phase from the shortest cycle less 20 to the longest less 11. For the
    // first row, 29 gives 15 and 19, 26 gives 6, and 31 gives 20.
    struct Case {
        const char* name;
        std::vector<Int16> lengths;
        Int16 next, ovulationFrom, ovulationTo, fertileFrom, fertileTo;  // days after the latest start
    } cases[] = {
        {"27, 29, 31, 26 and 30 days", {27, 29, 31, 26, 30}, 29, 15, 19, 6, 20},
        {"one cycle of 28 days", {28}, 28, 14, 18, 8, 17},
        {"a mean of exactly 28.5 rounds up", {26, 31}, 29, 15, 19, 6, 20},
        {"28, 30 and 29 days", {28, 30, 29}, 29, 15, 19, 8, 19},
        {"a shortest cycle of 20 days or less starts the fertile phase on the start", {18, 30}, 24, 10, 14, 0, 19},
    };
    SetStoreDay(20, 3, 2024);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetStore();
        Tag({1, 3, 2024});
        SetLengths(c.lengths);

        PredictionResults results;
        // Has to run first: the next start is computed from the mean it leaves in results.
        CycleStatistics(results);
        results.NextStart = DateAfterLastStart(Round(results.MeanCycleLength));
        CalendarOvulation(results);
        CalendarFertilePhase(results);

        // Does not carry into April, so a case may reach at most 30 days past the start; the
        // largest here is 29, which is 30 March.
        auto march = [](Int16 days) { return Date{static_cast<Int16>(1 + days), 3, 2024}; };
        ExpectDate(results.NextStart, march(c.next), "next start");
        ExpectDate(results.CalendarOvulationFrom, march(c.ovulationFrom), "ovulation from");
        ExpectDate(results.CalendarOvulationTo, march(c.ovulationTo), "ovulation to");
        ExpectDate(results.CalendarFertileFrom, march(c.fertileFrom), "fertile from");
        ExpectDate(results.CalendarFertileTo, march(c.fertileTo), "fertile to");
    }
}

// The cases cross month ends, year ends and both kinds of February, inside the window and after
// it. For instance, 20 January plus 40 days is day 60 of January, which is 29 February in a leap
// year and 1 March in a common one. Fractions are rounded to whole days, a negative count stays on
// the start, and without a start the date is all zeros.
TEST_F(CalendarMethodTest, DateAfterLastStartStepsThroughTheCalendar) {
    struct Case {
        const char* name;
        Date today;
        std::vector<Date> starts;
        double days;
        Date expected;
    } cases[] = {
        {"into the next month", {20, 3, 2024}, {{10, 3, 2024}}, 29, {8, 4, 2024}},
        {"into the next year", {28, 12, 2024}, {{20, 12, 2024}}, 15, {4, 1, 2025}},
        {"through a leap February", {25, 1, 2024}, {{20, 1, 2024}}, 40, {29, 2, 2024}},
        {"through a common February", {25, 1, 2023}, {{20, 1, 2023}}, 40, {1, 3, 2023}},
        {"through a leap February after the window", {28, 12, 2027}, {{20, 12, 2027}}, 72, {1, 3, 2028}},
        {"through a common February after the window", {28, 12, 2026}, {{20, 12, 2026}}, 72, {2, 3, 2027}},
        {"two years on", {5, 1, 2024}, {{1, 1, 2024}}, 731, {1, 1, 2026}},
        {"the latest start counts, not the first tagged", {5, 2, 2024}, {{31, 1, 2024}, {3, 1, 2024}}, 1, {1, 2, 2024}},
        {"a start in the oldest month", {15, 3, 2024}, {{30, 4, 2022}}, 1, {1, 5, 2022}},
        {"no days", {20, 3, 2024}, {{10, 3, 2024}}, 0, {10, 3, 2024}},
        {"less than half a day", {20, 3, 2024}, {{10, 3, 2024}}, 0.4, {10, 3, 2024}},
        {"half a day", {20, 3, 2024}, {{10, 3, 2024}}, 0.5, {11, 3, 2024}},
        {"a negative number of days", {20, 3, 2024}, {{10, 3, 2024}}, -3, {10, 3, 2024}},
        {"no tagged start", {20, 3, 2024}, {}, 5, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetStore();
        // Comes before the tagging, because the day decides which column a date falls in.
        SetStoreDay(c.today.day, c.today.month, c.today.year);
        for (const Date& start : c.starts) Tag(start);
        ExpectDate(DateAfterLastStart(c.days), c.expected, "date");
    }
}
}  // namespace
