/*
 * Maps months to window columns and back by counting months from a reference day, and gets
 * weekdays and distances by adding up month lengths between columns. The forms without now use
 * Data.WindowDay, so their results shift when that day changes. WeekdayOf counts from that day's
 * weekday, which must therefore match its date.
 */
#include "core/month_window.h"

#include "core/store.h"

void GetToday(Int16& day, Int16& month, Int16& year) {
    const ClockReading& now = Data.WindowDay;
    day = now.Day;
    month = now.Month;
    year = now.Year;
}

Int16 ColumnOf(Int16 month, Int16 year) { return ColumnOf(month, year, Data.WindowDay); }

Int16 ColumnOf(Int16 month, Int16 year, const ClockReading& now) {
    // With now in March 2027, December 2026 gives 24 - (12 + 3 - 12) = 21.
    return static_cast<Int16>(24 - ((now.Year - year) * 12 + (now.Month - month)));
}

void MonthOf(Int16 column, Int16& month, Int16& year) { MonthOf(column, month, year, Data.WindowDay); }

void MonthOf(Int16 column, Int16& month, Int16& year, const ClockReading& now) {
    // Columns 1 to 24 go back at most 23 months, so three branches are enough: from January,
    // column 1 is February two years earlier.
    int back = 24 - column;
    if (back < now.Month) {
        month = static_cast<Int16>(now.Month - back);
        year = now.Year;
    } else if (back < now.Month + 12) {
        month = static_cast<Int16>(now.Month + 12 - back);
        year = static_cast<Int16>(now.Year - 1);
    } else {
        month = static_cast<Int16>(now.Month + 24 - back);
        year = static_cast<Int16>(now.Year - 2);
    }
}

Int16 DaysInMonth(Int16 month, Int16 year) {
    // Up to July the odd months have 31 days, from August the even ones.
    if (month <= 7 && month != 2) return static_cast<Int16>(30 + month % 2);
    if (month >= 8) return static_cast<Int16>(31 - month % 2);
    return year % 4 == 0 ? 29 : 28;
}

void StepOneDay(Int16& day, Int16& column) {
    if (column > 24) return;
    Int16 month, year;
    MonthOf(column, month, year);
    if (day < DaysInMonth(month, year)) {
        ++day;
    } else {
        day = 1;
        ++column;
    }
}

namespace {
// Sum of the month lengths of the columns first..last of the window of now.
int DaysOfColumns(int first, int last, const ClockReading& now) {
    int sum = 0;
    for (int column = first; column <= last; ++column) {
        Int16 month, year;
        MonthOf(static_cast<Int16>(column), month, year, now);
        sum += DaysInMonth(month, year);
    }
    return sum;
}
}  // namespace

Int16 WeekdayOf(Int16 day, Int16 month, Int16 year) {
    const ClockReading& now = Data.WindowDay;
    Int16 column = ColumnOf(month, year, now);
    int toToday;
    if (column <= 23)
        toToday = (DaysInMonth(month, year) - day) + DaysOfColumns(column + 1, 23, now) + now.Day;
    else
        toToday = now.Day - day;
    int remainder = toToday % 7;  // keeps the sign of toToday, as the rule needs
    // From Wednesday 13 January 2027, 28 December 2026 lies 3 + 0 + 13 = 16 days back, remainder
    // 2: (3 - 2 + 7) % 7 = 1, Monday.
    return static_cast<Int16>((now.Weekday - remainder + 7) % 7);
}

Int16 DaysBetween(Int16 day1, Int16 month1, Int16 year1, Int16 day2, Int16 month2, Int16 year2) {
    const ClockReading& now = Data.WindowDay;
    Int16 column1 = ColumnOf(month1, year1, now);
    Int16 column2 = ColumnOf(month2, year2, now);
    if (column1 == column2) return static_cast<Int16>(day2 - day1);
    // For neighbouring months the range of columns between them is empty and adds 0.
    int rest = DaysInMonth(month1, year1) - day1;
    return static_cast<Int16>(rest + DaysOfColumns(column1 + 1, column2 - 1, now) + day2);
}
