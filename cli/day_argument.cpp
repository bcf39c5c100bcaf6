#include "cli/day_argument.h"

#include "cli/commands.h"
#include "core/dates.h"

namespace {
// More days back than the 24 months kept could ever reach, and few enough digits that
// the count cannot overflow.
constexpr int MostDaysBackDigits = 4;
}  // namespace

bool ParseDayArgument(std::string_view text, const CalendarDay& today, CalendarDay& day) {
    if (text == "today") {
        day = today;
        return true;
    }
    if (text == "yesterday") {
        day = AddDays(today, -1);
        return true;
    }
    int back = 0;
    if (text.starts_with('-') && ParseCount(text.substr(1), MostDaysBackDigits, back)) {
        day = AddDays(today, -back);
        return true;
    }
    return ParseIsoDate(text, day);
}

std::string DayArgumentProblem(std::string_view option, std::string_view text, const CalendarDay& today) {
    return std::string(option) + " " + std::string(text) + ": no such date; write it YYYY-MM-DD, as " + IsoDate(today) +
           " for today, or today, yesterday or -N for N days ago";
}
