// The one pass of the look back against the slow way it stands for: the records placed
// anew for the day before each start, the cycle lengths derived and the calendar method
// run on the store, one start after another.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "analysis/cycle_lengths.h"
#include "analysis/look_back.h"
#include "analysis/next_start_range.h"
#include "analysis/processing.h"
#include "cli/look_back.h"
#include "core/dates.h"
#include "core/month_window.h"
#include "core/store.h"
#include "core/walks.h"
#include "records/record_text.h"
#include "tests/support/store_day.h"
#include "tests/support/window_text.h"

namespace {
CalendarDay Date(Int16 day, Int16 month, Int16 year) {
    CalendarDay date;
    date.Day = day;
    date.Month = month;
    date.Year = year;
    return date;
}

std::vector<CalendarDay> StartsOf(const CalendarDay& first, const std::vector<int>& lengths) {
    std::vector<CalendarDay> starts{first};
    for (int length : lengths) starts.push_back(AddDays(starts.back(), length));
    return starts;
}

std::string FileDate(const CalendarDay& date) {
    char text[32];
    std::snprintf(text, sizeof text, "%2d / %2d / %4d", date.Month, date.Day, date.Year);
    return text;
}

// A data file's text of the starts. lastLowDays[k] > 0 gives cycle k + 1 readings of
// 36.40 up to that day after its start and 36.70 after it, which the temperature method
// takes for a shift; 0 gives it flat readings; a cycle past the list has none.
std::string FileText(const std::vector<CalendarDay>& starts, const std::vector<int>& lastLowDays = {}) {
    std::string text = "Cycle beginning dates. Num of cycles followed by list.\r\n";
    text += std::to_string(starts.size() - 1) + "\r\n";
    for (const CalendarDay& start : starts) text += FileDate(start) + "\r\n";
    text += "Temperatures for days between cycles.\r\n";
    for (size_t k = 0; k + 1 < starts.size() && k < lastLowDays.size(); ++k) {
        const long length = DayNumber(starts[k + 1]) - DayNumber(starts[k]);
        for (long n = 3; n < length; ++n) {
            const bool low = lastLowDays[k] == 0 || n <= lastLowDays[k];
            text += FileDate(AddDays(starts[k], n)) + (low ? " =  36.40\r\n" : " =  36.70\r\n");
        }
    }
    text += "0\r\nThe five different day types.\r\nA\r\nB\r\nC\r\nD\r\nE\r\n";
    text += "The days that have been categorized\r\n0\r\n";
    return text;
}

// --- The slow way, as the look back ran before it was one pass.

void ForgetDaysAfterToday() {
    Int16 today, month, year;
    GetToday(today, month, year);
    for (Int16 day = static_cast<Int16>(today + 1); day <= GridDays; ++day) {
        Data.CycleStart(day, WindowColumns) = 0;
        Data.Temperature(day, WindowColumns) = 0.0;
        Data.DayType(day, WindowColumns) = 0;
    }
}

bool Within(const CalendarDay& date, const CalendarDay& from, const CalendarDay& to) {
    return DayNumber(date) >= DayNumber(from) && DayNumber(date) <= DayNumber(to);
}

// The store holds the records placed for the day before tagged.
void JudgeOnTheStore(const CalendarDay& tagged, Int16 shiftDay, LookBack& lookBack) {
    ForgetDaysAfterToday();
    BuildCycleLengths();
    if (Data.CycleCount < LookBackCyclesNeeded) return;
    PredictionResults results;
    if (!RunPrediction(results)) return;
    JudgedStart judged;
    judged.TaggedStart = tagged;
    ForEachTaggedStart([&](Int16 day, Int16 column) {
        judged.CycleStart.Day = day;
        MonthOf(column, judged.CycleStart.Month, judged.CycleStart.Year);
    });
    judged.CyclesBefore = Data.CycleCount;
    judged.PredictedStart = results.NextStart;
    judged.ErrorDays = DayNumber(results.NextStart) - DayNumber(tagged);
    judged.OvulationFrom = results.CalendarOvulationFrom;
    judged.OvulationTo = results.CalendarOvulationTo;
    judged.Range = CalendarNextStartRange(results);
    judged.InRange = judged.Range.Known && Within(tagged, judged.Range.From, judged.Range.To);
    judged.ShiftDay = shiftDay;
    if (shiftDay > 0)
        judged.ShiftInWindow = Within(AddDays(judged.CycleStart, shiftDay), judged.OvulationFrom, judged.OvulationTo);
    lookBack.Starts.push_back(judged);
}

// Every start of starts but the first judged from text placed for the day before it.
// Leaves the store as the last placing left it.
LookBack LookBackByPlacing(const std::string& text, const std::vector<CalendarDay>& starts,
                           const std::vector<Int16>& cycleShifts) {
    LookBack lookBack;
    const RecordLines lines(text);
    for (size_t k = 1; k < starts.size(); ++k) {
        const CalendarDay dayBefore = AddDays(starts[k], -1);
        lines.Place(ReadingOf(dayBefore.Day, dayBefore.Month, dayBefore.Year));
        JudgeOnTheStore(starts[k], k - 1 < cycleShifts.size() ? cycleShifts[k - 1] : 0, lookBack);
    }
    FinishLookBack(lookBack);
    return lookBack;
}

// ---

void ExpectSameDate(const CalendarDay& actual, const CalendarDay& expected, const char* what) {
    EXPECT_EQ(IsoDate(actual), IsoDate(expected)) << what;
}

void ExpectSameLookBack(const LookBack& actual, const LookBack& expected) {
    ASSERT_EQ(actual.Starts.size(), expected.Starts.size());
    for (size_t i = 0; i < actual.Starts.size(); ++i) {
        const JudgedStart& a = actual.Starts[i];
        const JudgedStart& e = expected.Starts[i];
        SCOPED_TRACE("judged start " + IsoDate(e.TaggedStart));
        ExpectSameDate(a.TaggedStart, e.TaggedStart, "tagged");
        ExpectSameDate(a.CycleStart, e.CycleStart, "cycle start");
        EXPECT_EQ(a.CyclesBefore, e.CyclesBefore);
        ExpectSameDate(a.PredictedStart, e.PredictedStart, "predicted");
        EXPECT_EQ(a.ErrorDays, e.ErrorDays);
        ExpectSameDate(a.OvulationFrom, e.OvulationFrom, "ovulation from");
        ExpectSameDate(a.OvulationTo, e.OvulationTo, "ovulation to");
        EXPECT_EQ(a.ShiftDay, e.ShiftDay);
        EXPECT_EQ(a.ShiftInWindow, e.ShiftInWindow);
        EXPECT_EQ(a.Range.Known, e.Range.Known);
        EXPECT_EQ(a.Range.HalfWidth, e.Range.HalfWidth);
        ExpectSameDate(a.Range.From, e.Range.From, "range from");
        ExpectSameDate(a.Range.To, e.Range.To, "range to");
        EXPECT_EQ(a.InRange, e.InRange);
    }
    for (int days = 0; days <= LookBackDaysCounted; ++days)
        EXPECT_EQ(actual.Within[days], expected.Within[days]) << "within " << days;
    EXPECT_EQ(actual.MeanAbsoluteError, expected.MeanAbsoluteError);
    EXPECT_EQ(actual.CyclesWithShift, expected.CyclesWithShift);
    EXPECT_EQ(actual.ShiftsInWindow, expected.ShiftsInWindow);
    EXPECT_EQ(actual.WithinRange, expected.WithinRange);
}

// Some judged start counted fewer cycles than all those before it: the window of its day
// before had left the earliest behind.
bool WindowDroppedCycles(const LookBack& past, const std::vector<CalendarDay>& starts) {
    for (const JudgedStart& judged : past.Starts) {
        size_t k = 0;
        while (DayNumber(starts[k]) != DayNumber(judged.TaggedStart)) ++k;
        if (judged.CyclesBefore < static_cast<Int16>(k - 1)) return true;
    }
    return false;
}

// Shifts for the cycles as a look back is handed them, some cycles without one, the rest
// near and off the calendar's window.
std::vector<Int16> SomeShifts(size_t cycles) {
    std::vector<Int16> shifts;
    for (size_t i = 0; i < cycles; ++i) shifts.push_back(static_cast<Int16>(i % 4 == 3 ? 0 : 11 + (i * 5) % 9));
    return shifts;
}

std::vector<int> Repeated(int length, int times) { return std::vector<int>(static_cast<size_t>(times), length); }

std::vector<int> Joined(std::vector<int> lengths, const std::vector<int>& more) {
    lengths.insert(lengths.end(), more.begin(), more.end());
    return lengths;
}

struct History {
    const char* what;
    CalendarDay first;
    std::vector<int> lengths;
    bool judgesAny;    // the case is no comparison of two empty look backs
    bool windowDrops;  // some start is judged without the earliest cycles
};

// Stepping through 27..31 days, starting wherever.
std::vector<int> AroundAMonth(int cycles) {
    std::vector<int> lengths;
    for (int i = 0; i < cycles; ++i) lengths.push_back(27 + (i * 3) % 5);
    return lengths;
}

std::vector<History> Histories() {
    std::vector<History> histories = {
        {"regular", Date(10, 1, 2024), Repeated(28, 14), true, false},
        {"irregular", Date(10, 1, 2024), {24, 33, 27, 38, 22, 29, 35, 26, 31, 23, 36, 28}, true, false},
        {"cycles outside 15..40 days", Date(10, 1, 2024), {28, 12, 45, 29, 9, 60, 27, 41, 14, 30}, true, false},
        {"over three years: the window leaves the first cycles", Date(5, 2, 2023), AroundAMonth(40), true, true},
        // The day before the start of 2 March 2027 sees April 2025 on: the start of 1
        // April 2025 with it, that of the day before no longer.
        {"a start on each side of the window's first day", Date(3, 3, 2025), Joined({28, 1}, Repeated(28, 27)), true,
         true},
        {"a gap longer than the window", Date(10, 1, 2022), Joined({28, 28, 28, 28, 760}, Repeated(28, 6)), true, true},
        {"across 29 February", Date(4, 1, 2028), Repeated(28, 8), true, false},
        {"every start on the 1st", Date(1, 1, 2024), {31, 29, 31, 30, 31, 30, 31, 31, 30}, true, false},
        {"short cycles by the hundred", Date(2, 5, 2025), {}, true, false},
        {"one cycle", Date(10, 1, 2024), {28}, false, false},
        {"two cycles", Date(10, 1, 2024), {28, 29}, false, false},
        {"three cycles: the fewest, none judged yet", Date(10, 1, 2024), {27, 29, 28}, false, false},
        {"four cycles: the last start judged", Date(10, 1, 2024), {26, 30, 28, 29}, true, false},
    };
    for (History& history : histories)
        if (history.lengths.empty())
            for (int i = 0; i < 120; ++i) history.lengths.push_back(1 + (i * 7) % 4);
    return histories;
}

class LookBackByPlacingTest : public ::testing::Test {
protected:
    void SetUp() override { ResetStore(); }
};

TEST_F(LookBackByPlacingTest, TheOnePassJudgesAsTheRecordsPlacedForEachDayBefore) {
    for (const History& history : Histories()) {
        SCOPED_TRACE(history.what);
        const std::vector<CalendarDay> starts = StartsOf(history.first, history.lengths);
        const std::vector<Int16> shifts = SomeShifts(history.lengths.size());
        const LookBack expected = LookBackByPlacing(FileText(starts), starts, shifts);
        EXPECT_EQ(!expected.Starts.empty(), history.judgesAny);
        EXPECT_EQ(WindowDroppedCycles(expected, starts), history.windowDrops);
        ExpectSameLookBack(LookBackOverStarts(starts, shifts), expected);
    }
}

// Histories no one picked: lengths from a day to two months, mostly near a month, a few
// to some dozens of cycles, beginning anywhere in seven years.
TEST_F(LookBackByPlacingTest, TheOnePassJudgesAsThePlacedRecordsOnDrawnHistories) {
    std::mt19937 draw(20270104);
    for (int run = 0; run < 40; ++run) {
        const CalendarDay first = AddDays(Date(1, 1, 2020), static_cast<long>(draw() % 2557));
        std::vector<int> lengths(2 + draw() % 48);
        for (int& length : lengths) length = static_cast<int>(draw() % 5 == 0 ? 1 + draw() % 70 : 22 + draw() % 15);
        SCOPED_TRACE("from " + IsoDate(first) + ", " + std::to_string(lengths.size()) + " cycles, run " +
                     std::to_string(run));
        const std::vector<CalendarDay> starts = StartsOf(first, lengths);
        const std::vector<Int16> shifts = SomeShifts(lengths.size());
        ExpectSameLookBack(LookBackOverStarts(starts, shifts), LookBackByPlacing(FileText(starts), starts, shifts));
    }
}

// The records in memory, loaded for a day a few days after their last start, readings
// and all: their starts and the shifts the temperature method recognised in them, judged
// as the placed records judge them. The store is only read.
TEST_F(LookBackByPlacingTest, OverTheRecordsInMemoryAsThePlacedRecords) {
    struct Case {
        const char* what;
        CalendarDay first;
        std::vector<int> lengths;
        std::vector<int> lastLowDays;
    } cases[] = {
        {"regular, shifts in and out of the window",
         Date(10, 1, 2024),
         Repeated(28, 10),
         {14, 14, 14, 13, 18, 19, 0, 15, 12, 16}},
        {"irregular, some cycles without readings",
         Date(10, 1, 2024),
         {24, 33, 27, 38, 22, 29, 35, 26, 31},
         {10, 19, 13, 0, 8}},
        {"over three years, loaded: only the window's starts", Date(5, 2, 2023), AroundAMonth(40),
         std::vector<int>(40, 14)},
        {"cycles outside 15..40 days",
         Date(10, 1, 2024),
         {28, 12, 45, 29, 9, 60, 27, 41, 14, 30},
         {14, 0, 30, 15, 0, 40, 13, 26, 0, 16}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<CalendarDay> all = StartsOf(c.first, c.lengths);
        const CalendarDay today = AddDays(all.back(), 3);
        ResetStore();
        SetStoreDay(today.Day, today.Month, today.Year);
        ASSERT_EQ(ReadRecordsText(FileText(all, c.lastLowDays)).outcome, LoadOutcome::Clean);
        BuildCycleLengths();
        PredictionResults now;
        ASSERT_TRUE(RunPrediction(now));
        const std::string records = RecordsText();
        const LookBack actual = LookBackOverRecords(now);
        EXPECT_TRUE(RecordsText() == records);

        std::vector<CalendarDay> starts;
        ForEachTaggedStart([&](Int16 day, Int16 column) {
            CalendarDay start;
            start.Day = day;
            MonthOf(column, start.Month, start.Year);
            starts.push_back(start);
        });
        std::vector<Int16> shifts;
        bool anyShift = false;
        for (size_t k = 1; k < starts.size(); ++k) {
            shifts.push_back(now.ShiftDay[static_cast<long>(k)]);
            anyShift = anyShift || shifts.back() > 0;
        }
        EXPECT_TRUE(anyShift) << "the readings were meant to show shifts";
        // The window's records alone: the look back judges the starts the window holds.
        const LookBack expected = LookBackByPlacing(WindowOnlyText(), starts, shifts);
        ASSERT_FALSE(expected.Starts.empty());
        ExpectSameLookBack(actual, expected);
    }
}
}  // namespace
