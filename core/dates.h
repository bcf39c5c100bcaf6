#pragma once
#include <string>
#include <string_view>

#include "core/store.h"

// Dates outside the month window, for the commands that write and read other formats.
// They count months as the rest of the program does (every fourth year a leap year), so
// a date a command prints is the date the screens show.

// Days since 1 January of year 1 in that count; the difference of two is the days
// between them.
long DayNumber(const CalendarDay& date);
CalendarDay DateOfDayNumber(long number);
CalendarDay AddDays(const CalendarDay& date, long days);
int WeekdayOfDate(const CalendarDay& date);  // 0 = Sunday

// "2027-01-13"
std::string IsoDate(const CalendarDay& date);
// "Wednesday 13 January 2027"
std::string FullDate(const CalendarDay& date);
// "13 Jan": where dates stand a few days apart, as under a chart's days
std::string ShortDate(const CalendarDay& date);
// "Wed 13 Jan", and with the year "Wed 13 Jan 2027": a day in one word of each part, for
// lines that must stay short.
std::string AbbreviatedDate(const CalendarDay& date, bool withYear);
// "13 to 23 January 2027", "25 January to 4 February 2027", "28 December 2026 to 7
// January 2027": each part said once, a single day once
std::string DaySpan(const CalendarDay& from, const CalendarDay& to);
// A date written YYYY-MM-DD that exists; false for anything else.
bool ParseIsoDate(std::string_view text, CalendarDay& date);
