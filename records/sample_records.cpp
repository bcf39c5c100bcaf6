/*
 * Replaces the records in the store with invented ones, cycle by cycle, from a day in the window's
 * oldest month up to today. Choices are drawn from one generator with a fixed start state, so a
 * draw added, dropped or moved changes the records that follow it. Each round tags a start, fills
 * the days behind it and goes on from the next start, until a cycle would end after today.
 */
#include "records/sample_records.h"

#include <cmath>

#include "core/day_values.h"
#include "core/month_window.h"
#include "core/store.h"
#include "records/known_files.h"

namespace {
constexpr Int16 FirstStartDay = 6;  // of the window's oldest month
constexpr Int16 LengthChoices[] = {26, 27, 28, 28, 29, 29, 30, 31};
constexpr Int16 LutealChoices[] = {12, 13, 14, 14, 15};
constexpr Int16 AssumedLength = 28;  // for the cycle in progress
constexpr int FirstReadingDay = 3;   // the start day and the two after it take none
constexpr double LowPhase = 36.45;
constexpr double HighPhase = 36.85;
constexpr double Scatter = 0.12;
const char* const Descriptions[DayTypeCount] = {"CRAMPS", "OVULATION PAIN", "PMS", "HEADACHE", "FELT GOOD"};

// A small fixed generator: the sample must not depend on the library's.
class Dice {
public:
    // A xorshift step. A state of zero would stay zero for good, so the start value must be
    // anything else.
    unsigned Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    // The shift leaves 24 of 32 bits and 16777216 is 2 to the 24th, so the quotient stays below 1.
    double Uniform() { return (Next() >> 8) / 16777216.0; }  // 0 <= value < 1
    template <typename Item, int Count>
    Item Pick(const Item (&items)[Count]) {
        return items[Next() % Count];
    }

private:
    unsigned state_ = 20261222u;
};

struct Day {
    Int16 day;
    Int16 column;
    bool operator<=(const Day& other) const {
        return column < other.column || (column == other.column && day <= other.day);
    }
};

Day Today() {
    Int16 day, month, year;
    GetToday(day, month, year);
    return {day, WindowColumns};
}

// Stops at the first day past the window: a result there tells only that the window was left, not
// which date was asked for.
Day DaysLater(Day from, int days) {
    for (int i = 0; i < days && from.column <= WindowColumns; ++i) StepOneDay(from.day, from.column);
    return from;
}

Int16 TypeOfDay(Dice& dice, int n, int length, int ovulation) {
    if (n <= 4 && dice.Uniform() < 0.8) return 1;
    if (n >= ovulation - 1 && n <= ovulation + 1 && dice.Uniform() < 0.7) return 2;
    if (n >= length - 4 && dice.Uniform() < 0.5) return 3;
    if (dice.Uniform() < 0.06) return 4;
    if (n >= 6 && n <= ovulation - 2 && dice.Uniform() < 0.15) return 5;
    return 0;
}

// With the scatter the low phase spans 36.33 to 36.57 and the high one 36.73 to 36.97, so the two
// never overlap.
double Reading(Dice& dice, int n, int ovulation) {
    double base = n <= ovulation ? LowPhase : HighPhase;
    double value = base + (dice.Uniform() * 2 - 1) * Scatter;
    return std::round(value * 100) / 100;  // as a thermometer shows it
}
}  // namespace

void FillSampleRecords() {
    ClearData();
    ForgetLoadedFile();
    Dice dice;
    const Day today = Today();
    Day start = {FirstStartDay, 1};
    for (Int16 i = 1; i <= DayTypeCount; ++i) Data.Description[i].Assign(Descriptions[i - 1]);
    for (;;) {
        Int16 length = dice.Pick(LengthChoices);
        Day next = DaysLater(start, length);
        bool complete = next.column <= WindowColumns && next <= today;
        TagCycleStart(start.day, start.column);
        // Counted in days after the start: a length of 28 less 14 puts ovulation at n = 14.
        int ovulation = (complete ? length : AssumedLength) - dice.Pick(LutealChoices);
        Day day = start;
        for (int n = 1; n < length; ++n) {
            StepOneDay(day.day, day.column);
            if (!(day <= today) || day.column > WindowColumns) break;
            if (n >= FirstReadingDay) {
                Data.Temperature(day.day, day.column) = Reading(dice, n, ovulation);
                Data.HaveTemperatures = true;
            }
            Int16 type = TypeOfDay(dice, n, length, ovulation);
            if (type > 0) {
                Data.DayType(day.day, day.column) = type;
                Data.HaveDayTypes = true;
            }
        }
        if (!complete) break;
        start = next;
    }
}
