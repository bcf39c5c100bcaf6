#pragma once
#include <string>

#include "analysis/next_start_range.h"

// The words the commands share for where the next start may fall and how late it is.

// "The next start is overdue by 12 days (expected Monday 13 January 2027)"
std::string OverdueText(long days, const CalendarDate& expected);

// "13 to 23 January 2027"; for an unknown range what it lacks.
std::string RangeText(const NextStartRange& range);
