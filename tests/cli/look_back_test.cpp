#include "cli/look_back.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "analysis/cycle_lengths.h"
#include "analysis/processing.h"
#include "core/dates.h"
#include "core/month_window.h"
#include "core/store.h"
#include "records/record_text.h"
#include "records/sample_records.h"
#include "tests/support/store_day.h"

namespace {
CalendarDay Date(Int16 day, Int16 month, Int16 year) {
    CalendarDay date;
    date.Day = day;
    date.Month = month;
    date.Year = year;
    return date;
}

class LookBackTest : public ::testing::Test {
protected:
    void SetUp() override { ResetStore(); }

    // Tags a start on first and after each length in turn, with today a few days after
    // the last. lastLowDays[k - 1] > 0 gives cycle k readings of 36.4 up to that day and
    // 36.7 after it, which the temperature method recognises as a shift on that day; 0
    // gives it flat readings, without a shift.
    void Record(CalendarDay first, const std::vector<int>& lengths, const std::vector<int>& lastLowDays = {}) {
        CalendarDay last = first;
        for (int length : lengths) last = AddDays(last, length);
        CalendarDay today = AddDays(last, 3);
        SetStoreDay(today.Day, today.Month, today.Year);
        ClearData();
        starts_ = {first};
        auto cell = [](const CalendarDay& date) -> double& {
            return Data.Temperature(date.Day, ColumnOf(date.Month, date.Year));
        };
        auto tag = [&](const CalendarDay& date) {
            Data.CycleStart(date.Day, ColumnOf(date.Month, date.Year)) = 1;
            cell(date) = StartDayMark;
        };
        tag(first);
        for (size_t k = 0; k < lengths.size(); ++k) {
            CalendarDay start = starts_.back();
            if (k < lastLowDays.size()) {
                for (int n = 3; n < lengths[k]; ++n)
                    cell(AddDays(start, n)) = lastLowDays[k] == 0 || n <= lastLowDays[k] ? 36.4 : 36.7;
                Data.HaveTemperatures = true;
            }
            starts_.push_back(AddDays(start, lengths[k]));
            tag(starts_.back());
        }
        Data.HaveCycleData = true;
        BuildCycleLengths();
    }

    LookBack Judge() {
        static PredictionResults now;
        EXPECT_TRUE(RunPrediction(now));
        return LookBackOverRecords(now);
    }

    std::vector<CalendarDay> starts_;
};

void ExpectSameDate(const CalendarDay& actual, const CalendarDay& expected, const char* what) {
    EXPECT_EQ(IsoDate(actual), IsoDate(expected)) << what;
}

// Each judged start is foretold from the cycles before the one it ends: the latest start
// plus their mean length, rounded. Worked by hand:
//   alternating 26/30: the first judged start follows 26, 30, 26 (mean 27.3, so 27 for
//   a cycle of 30: 3 days early); after that the means are 28, 27.6, 28, 27.7, all
//   rounded to 28, for cycles of 26 and 30 in turn: 2 days late, 2 early, ...
//   27, 29, 28, 30: the one judged start follows a mean of 28 and came after 30.
TEST_F(LookBackTest, ErrorsOfKnownRecords) {
    struct Case {
        const char* what;
        std::vector<int> lengths;
        std::vector<long> errors;  // of the judged starts, oldest first
        int within[LookBackDaysCounted + 1];
        double meanError;
    } cases[] = {
        {"perfectly regular", {28, 28, 28, 28, 28, 28, 28, 28}, {0, 0, 0, 0, 0}, {5, 5, 5, 5}, 0.0},
        {"alternating 26 and 30", {26, 30, 26, 30, 26, 30, 26, 30}, {-3, 2, -2, 2, -2}, {0, 0, 4, 5}, 2.2},
        {"four cycles: only the last start is judged", {27, 29, 28, 30}, {-2}, {0, 0, 1, 1}, 2.0},
        {"three cycles are too few", {28, 29, 27}, {}, {0, 0, 0, 0}, 0.0},
        {"one cycle", {28}, {}, {0, 0, 0, 0}, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The day before a start mostly shares its month, where the start itself would
        // load unless cut off; the fifth start of the regular records is 1 May, whose day
        // before lies in the month before.
        Record(Date(10, 1, 2024), c.lengths);
        LookBack past = Judge();
        ASSERT_EQ(past.Starts.size(), c.errors.size());
        for (size_t i = 0; i < c.errors.size(); ++i) {
            SCOPED_TRACE("judged start " + std::to_string(i + 1));
            const JudgedStart& judged = past.Starts[i];
            size_t k = i + LookBackCyclesNeeded + 1;  // the start it judges
            ExpectSameDate(judged.TaggedStart, starts_[k], "tagged");
            ExpectSameDate(judged.CycleStart, starts_[k - 1], "cycle start");
            EXPECT_EQ(judged.CyclesBefore, static_cast<Int16>(k - 1));
            EXPECT_EQ(judged.ErrorDays, c.errors[i]);
            ExpectSameDate(judged.PredictedStart, AddDays(starts_[k], c.errors[i]), "predicted");
        }
        for (int days = 0; days <= LookBackDaysCounted; ++days) EXPECT_EQ(past.Within[days], c.within[days]) << days;
        EXPECT_DOUBLE_EQ(past.MeanAbsoluteError, c.meanError);
    }
}

// Student's t(0.95) by degrees of freedom, from the published tables.
double TableT95(size_t degrees) {
    constexpr double Table[] = {0, 6.313752, 2.919986, 2.353363, 2.131847, 2.015048, 1.943180,
                                1.894579, 1.859548, 1.833113, 1.812461};
    if (degrees < 1 || degrees >= std::size(Table)) ADD_FAILURE() << "no table value for " << degrees;
    return degrees < std::size(Table) ? Table[degrees] : 0.0;
}

// Each judged start against the range foretold from the cycles before it, worked out
// here from the lengths: the mean of those n cycles, their squared deviations pooled
// with one cycle's worth of a 3-day spread, the table's t at n degrees of freedom,
// widened for one new cycle and rounded down, around the rounded mean.
TEST_F(LookBackTest, HowOftenTheTaggedStartFellInsideTheRangeForetoldForIt) {
    struct Case {
        const char* what;
        std::vector<int> lengths;
        int inside;  // by hand, of the judged starts
    } cases[] = {
        {"perfectly regular: two to four days either way, always met", {28, 28, 28, 28, 28, 28, 28, 28}, 5},
        {"alternating 26 and 30", {26, 30, 26, 30, 26, 30, 26, 30}, 5},
        {"a cycle of 40 days after five of 26 to 31", {27, 29, 31, 26, 30, 40, 22, 28}, 4},
        {"regular, then 35 and 21", {28, 28, 28, 28, 35, 28, 21, 29, 30}, 4},
        {"ten cycles with 33 and 24 among them", {29, 27, 28, 33, 28, 27, 29, 28, 24, 31}, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Record(Date(10, 1, 2024), c.lengths);
        LookBack past = Judge();
        ASSERT_EQ(past.Starts.size(), c.lengths.size() - LookBackCyclesNeeded);
        int inside = 0;
        for (size_t i = 0; i < past.Starts.size(); ++i) {
            SCOPED_TRACE("judged start " + std::to_string(i + 1));
            const size_t n = i + LookBackCyclesNeeded;  // cycles before the judged start
            double mean = 0.0, squares = 0.0;
            for (size_t k = 0; k < n; ++k) mean += c.lengths[k] / static_cast<double>(n);
            for (size_t k = 0; k < n; ++k) squares += (c.lengths[k] - mean) * (c.lengths[k] - mean);
            const double pooled = (1.0 * 3.0 * 3.0 + squares) / static_cast<double>(n);
            const long half =
                static_cast<long>(std::floor(TableT95(n) * std::sqrt(pooled) * std::sqrt(1.0 + 1.0 / n)));
            const CalendarDay predicted = AddDays(starts_[n], std::lround(mean));
            const JudgedStart& judged = past.Starts[i];
            ASSERT_TRUE(judged.Range.Known);
            ExpectSameDate(judged.Range.From, AddDays(predicted, -half), "range from");
            ExpectSameDate(judged.Range.To, AddDays(predicted, half), "range to");
            const bool expected = std::labs(c.lengths[n] - std::lround(mean)) <= half;
            EXPECT_EQ(judged.InRange, expected);
            inside += expected;
        }
        EXPECT_EQ(past.WithinRange, inside);
        EXPECT_EQ(past.WithinRange, c.inside);
    }
}

// The calendar's window for a cycle of a 28-day mean is days 14 to 18 after its start;
// a shift on day 13 or 19 misses it, one on 14 or 18 is inside. Cycles without a shift
// are not counted.
TEST_F(LookBackTest, ShiftsAgainstTheOvulationWindowForeseenForTheirCycle) {
    Record(Date(10, 1, 2024), {28, 28, 28, 28, 28, 28, 28, 28}, {14, 14, 14, 14, 13, 18, 19, 0});
    LookBack past = Judge();
    ASSERT_EQ(past.Starts.size(), 5u);
    struct Expected {
        Int16 shiftDay;
        bool inside;
    } expected[] = {{14, true}, {13, false}, {18, true}, {19, false}, {0, false}};
    for (size_t i = 0; i < past.Starts.size(); ++i) {
        SCOPED_TRACE("judged start " + std::to_string(i + 1));
        const JudgedStart& judged = past.Starts[i];
        EXPECT_EQ(judged.ShiftDay, expected[i].shiftDay);
        EXPECT_EQ(judged.ShiftInWindow, expected[i].inside);
        ExpectSameDate(judged.OvulationFrom, AddDays(judged.CycleStart, 14), "window from");
        ExpectSameDate(judged.OvulationTo, AddDays(judged.CycleStart, 18), "window to");
    }
    EXPECT_EQ(past.CyclesWithShift, 4);
    EXPECT_EQ(past.ShiftsInWindow, 2);
}

// The store is given back as it was, its day included, whatever day it is for. Without
// a start in the current month, the last day judged lies in an earlier month, whose
// window would place the records elsewhere and lose this month's readings.
TEST_F(LookBackTest, LeavesTheRecordsAndTheirDayAsTheyWere) {
    const CalendarDay days[] = {Date(15, 6, 2026), Date(1, 3, 2027), Date(31, 12, 2030), Date(29, 2, 2028)};
    for (const CalendarDay& day : days) {
        SCOPED_TRACE(FullDate(day));
        SetStoreDay(day.Day, day.Month, day.Year);
        FillSampleRecords();
        for (Int16 cell = 1; cell <= GridDays; ++cell) {
            if (Data.CycleStart(cell, WindowColumns) != 1) continue;
            Data.CycleStart(cell, WindowColumns) = 0;
            Data.Temperature(cell, WindowColumns) = 0.0;
        }
        BuildCycleLengths();
        const std::string before = RecordsText();
        const Int16 cycles = Data.CycleCount;
        LookBack past = Judge();
        EXPECT_GE(past.Starts.size(), 15u);
        const std::string after = RecordsText();
        EXPECT_TRUE(after == before) << "the records differ from offset "
                                     << std::mismatch(after.begin(), after.end(), before.begin(), before.end()).first -
                                            after.begin();
        EXPECT_EQ(Data.CycleCount, cycles);
        EXPECT_EQ(Data.WindowDay.Day, day.Day);
        EXPECT_EQ(Data.WindowDay.Month, day.Month);
        EXPECT_EQ(Data.WindowDay.Year, day.Year);
    }
}
}  // namespace
