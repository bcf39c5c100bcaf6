#pragma once
#include <string>
#include <string_view>

#include "core/store.h"

// A day as the commands take it after --date: YYYY-MM-DD, "today", "yesterday", or -N
// for N days before today ("-0" is today). False for anything else; nothing is said of
// whether the day lies in the records' window.
bool ParseDayArgument(std::string_view text, const CalendarDay& today, CalendarDay& day);

// The words for a value that is no day: "--date TEXT: no such date; write it
// YYYY-MM-DD, as 2027-01-14 for today, or today, yesterday or -N for N days ago", with
// today's own date as the example.
std::string DayArgumentProblem(std::string_view option, std::string_view text, const CalendarDay& today);
