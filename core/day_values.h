#pragma once
#include <string_view>

#include "core/store.h"
#include "core/types.h"

// What a day's fields take: the calendar's entries and the commands that record a day
// judge a value by the same rules, so a value one of them takes the other takes too.

// The temperature field holds this many characters; a longer text cannot be typed.
constexpr int LongestReadingText = 6;
// A reading above this is in Fahrenheit, one up to it in Celsius: the unit is never
// stored, the value tells it.
constexpr double FahrenheitAbove = 40.0;

// Digits, optionally followed by a point and more digits; nothing else, not even a
// blank. The value is the typed number itself: both parts are exact integers, so the one
// division rounds it as the compiler rounds the same literal.
bool ParseFieldNumber(std::string_view text, double& value);

// A body temperature whose nearest whole number is 35..40 (Celsius) or 95..104
// (Fahrenheit).
bool AcceptedTemperature(double value);
// A day type whose nearest whole number is 1..5.
bool AcceptedDayType(double value);

// What a day's cells hold. The Temperature cell: 0 for nothing, ReadingDue on a day the
// calendar method asks a reading for, StartDayMark on a tagged start, else a reading. The
// DayType cell: 0 for nothing, TypeDue on a day asked for its type, else a day type.
// Every file asks these instead of comparing with the markers itself.

// A measured temperature: above ReadingDue and not the start's mark. What the methods
// count and the commands report.
inline bool IsReading(double cell) { return cell > ReadingDue && cell != StartDayMark; }
// A reading or a start's mark: anything past ReadingDue. A walk over a cycle's days that
// meets a start early sees an entry, not a reading still missing.
inline bool HoldsEntry(double cell) { return cell > ReadingDue; }
inline bool IsReadingDue(double cell) { return cell == ReadingDue; }
inline bool IsStartMark(double cell) { return cell == StartDayMark; }
inline bool IsDayType(long cell) { return cell >= 1 && cell <= DayTypeCount; }
inline bool IsTypeDue(long cell) { return cell == TypeDue; }
inline bool IsTaggedStart(Int16 day, Int16 column) { return Data.CycleStart(day, column) == 1; }

// What the files keep of a reading. Not the same question as IsReading: a file's range
// ends below 1000, which leaves out the start's mark and every other value from 1000 up,
// and a file writes a reading with ReadingDecimals decimals.
constexpr int ReadingDecimals = 2;
constexpr double HighestFileReading = 1000.0;
// What the data file and the CSV export write: strictly between ReadingDue and
// HighestFileReading.
bool InFileReadingRange(double value);
// What loading takes back: in the range, and still in it once written with
// ReadingDecimals decimals, so that whatever is loaded is saved and loaded again
// unchanged. 1.004 is in the range but is written as 1.00, which is not.
bool DataFileCarriesReading(double value);

// A start day carries StartDayMark in place of a reading, so tagging a day drops the
// reading it had; untagging leaves it without one. HaveCycleData follows whether any day
// is left tagged. The day is a day of the month in MonthColumn column.
void TagCycleStart(Int16 day, Int16 column);
void UntagCycleStart(Int16 day, Int16 column);
