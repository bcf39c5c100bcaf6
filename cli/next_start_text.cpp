/*
 * Words an overdue count and a range of dates as strings without a line end; whether a start is
 * overdue is the caller's decision.
 */
#include "cli/next_start_text.h"

#include "core/dates.h"

std::string OverdueText(long days, const CalendarDate& expected) {
    return "The next start is overdue by " + std::to_string(days) + (days == 1 ? " day" : " days") + " (expected " +
           FullDate(expected) + ")";
}

std::string RangeText(const NextStartRange& range) {
    if (!range.Known) return "none: it needs two complete cycles";
    return DaySpan(range.From, range.To);
}
