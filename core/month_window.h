#pragma once
#include "core/clock.h"
#include "core/types.h"

// The window is the 24 months ending with the month of the store's WindowDay; MonthColumn
// 24 is that month, and GetToday gives that day. The forms given now place dates in the
// window of another day.
void GetToday(Int16& day, Int16& month, Int16& year);
Int16 ColumnOf(Int16 month, Int16 year);  // unlimited: outside 1..24 for months off the window
Int16 ColumnOf(Int16 month, Int16 year, const ClockReading& now);
void MonthOf(Int16 column, Int16& month, Int16& year);
void MonthOf(Int16 column, Int16& month, Int16& year, const ClockReading& now);
Int16 DaysInMonth(Int16 month, Int16 year);  // every fourth year is a leap year
Int16 WeekdayOf(Int16 day, Int16 month, Int16 year);  // 0 = Sunday, for dates of the window
// Days from the first date to the second, which lies in the same or a later month.
Int16 DaysBetween(Int16 day1, Int16 month1, Int16 year1, Int16 day2, Int16 month2, Int16 year2);
// One day later in the window: the next day of the month, or day 1 of the next month
// column. A day already past the window stays where it is.
void StepOneDay(Int16& day, Int16& column);
