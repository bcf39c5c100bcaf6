#pragma once
#include <string>
#include <vector>

#include "analysis/next_start_range.h"

// The words the commands share for where the next start may fall and how long it is
// awaited. A start past its expected day is not yet late: inside the 90 % range nine
// starts in ten still come, so "late" waits for the range's last day to pass.

// How long the next start is awaited on a day: days past the expected one
// (OverdueDays) and days past the range's last one (LateDays).
struct NextStartWait {
    long PastExpected = 0;
    long Late = 0;
};

// After "The next start is ":
//   "late by 2 days: its 90 % range ended Wednesday 20 January 2027 (expected Sunday 17 January 2027)"
//   "1 day past the expected day, Sunday 17 January 2027, inside the 90 % range to Wednesday 20 January 2027"
//   "5 days past the expected day, Sunday 17 January 2027" (no range)
// Empty when the start is not past its expected day.
std::string WaitWords(const NextStartWait& wait, const NextStartRange& range, const CalendarDate& expected);

// "The next start is " and the WaitWords: a sentence of its own.
std::string WaitText(const NextStartWait& wait, const NextStartRange& range, const CalendarDate& expected);

// The same told for a status line, longest first, each shorter than the one before, so
// that the first that fits the line is taken; the dates as the line writes them
// (rangeEnd empty without a range).
std::vector<std::string> ShortWaitWords(const NextStartWait& wait, const std::string& expected,
                                        const std::string& rangeEnd);

// The range's reach around the next start: "+-3", or "-2/+7" where it begins nearer.
std::string RangeReachText(long early, long late);

// "13 to 23 January 2027"; for an unknown range what it lacks.
std::string RangeText(const NextStartRange& range);
