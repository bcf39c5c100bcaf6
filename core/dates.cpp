/*
 * Turns dates into a running day count and back, and writes and reads them as text. Day arithmetic
 * and weekdays go through DayNumber, and DateOfDayNumber undoes it by taking off four-year blocks,
 * then years, then months. Both rest on the leap rule of DaysInMonth, every fourth year, and would
 * disagree if one alone changed. The functions that write month names index a table, so they need
 * a month of 1 or more.
 */
#include "core/dates.h"

#include <cstdio>

#include "core/month_window.h"

namespace {
const char* const WeekdayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const MonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                  "July",    "August",   "September", "October", "November", "December"};

constexpr long DaysInFourYears = 4 * 365 + 1;

long DaysBeforeYear(long year) {
    long years = year - 1;
    // The whole fours in years are the leap days so far: year 5 gives 4 * 365 + 1 = 1461.
    return years * 365 + years / 4;
}

long DaysBeforeMonth(Int16 month, Int16 year) {
    long days = 0;
    for (Int16 m = 1; m < month; ++m) days += DaysInMonth(m, year);
    return days;
}

// Takes digits alone, no sign or blank. After a failure value may hold a partial number; the
// callers here pass four digits at most, so it cannot overflow.
bool Digits(std::string_view text, int& value) {
    value = 0;
    if (text.empty()) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return true;
}
}  // namespace

long DayNumber(const CalendarDay& date) {
    return DaysBeforeYear(date.Year) + DaysBeforeMonth(date.Month, date.Year) + date.Day - 1;
}

CalendarDay DateOfDayNumber(long number) {
    // Each block of four years ends with its leap year. Number 1460 stays in the first block with
    // rest 1460, and three years of 365 leave 365 in year 4: 31 December. A negative number would
    // leave rest negative and the day below 1.
    long year = 1 + 4 * (number / DaysInFourYears);
    long rest = number % DaysInFourYears;
    while (rest >= (year % 4 == 0 ? 366 : 365)) {
        rest -= year % 4 == 0 ? 366 : 365;
        ++year;
    }
    CalendarDay date;
    date.Year = static_cast<Int16>(year);
    date.Month = 1;
    while (rest >= DaysInMonth(date.Month, date.Year)) {
        rest -= DaysInMonth(date.Month, date.Year);
        ++date.Month;
    }
    date.Day = static_cast<Int16>(rest + 1);
    return date;
}

CalendarDay AddDays(const CalendarDay& date, long days) { return DateOfDayNumber(DayNumber(date) + days); }

// Counted from a Thursday, 1 January 1970: the count agrees with the real calendar from
// March 1900 to February 2100, and every date this program meets lies there.
int WeekdayOfDate(const CalendarDay& date) {
    long fromThursday = DayNumber(date) - DayNumber({1, 1, 1970});
    // The 4 is Thursday. The second remainder serves dates before 1970: 27 December 1969 is -5,
    // which gives -1, then 6, Saturday.
    return static_cast<int>(((fromThursday + 4) % 7 + 7) % 7);
}

std::string IsoDate(const CalendarDay& date) {
    char text[24];  // room for any 16-bit fields, so the compiler can see nothing is cut
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.Year, date.Month, date.Day);
    return text;
}

std::string FullDate(const CalendarDay& date) {
    char text[64];
    std::snprintf(text, sizeof text, "%s %d %s %d", WeekdayNames[WeekdayOfDate(date)], date.Day,
                  MonthNames[(date.Month - 1) % 12], date.Year);
    return text;
}

std::string ShortDate(const CalendarDay& date) {
    char text[32];
    std::snprintf(text, sizeof text, "%d %.3s", date.Day, MonthNames[(date.Month - 1) % 12]);
    return text;
}

std::string AbbreviatedDate(const CalendarDay& date, bool withYear) {
    static const char* const Weekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    // Piece by piece: g++ 12 at -O3 warns of a false overlap in " " + text.
    std::string text = Weekdays[WeekdayOfDate(date)];
    text += ' ';
    text += ShortDate(date);
    if (withYear) {
        text += ' ';
        text += std::to_string(date.Year);
    }
    return text;
}

std::string DaySpan(const CalendarDay& from, const CalendarDay& to) {
    const char* toMonth = MonthNames[(to.Month - 1) % 12];
    std::string end = std::to_string(to.Day) + " " + toMonth + " " + std::to_string(to.Year);
    if (DayNumber(from) == DayNumber(to)) return end;
    // The year is compared before the month, or a span from December 2026 to December 2027 would
    // lose its first month and year.
    if (from.Year != to.Year) return std::to_string(from.Day) + " " + MonthNames[(from.Month - 1) % 12] + " " +
                                     std::to_string(from.Year) + " to " + end;
    if (from.Month != to.Month) return std::to_string(from.Day) + " " + MonthNames[(from.Month - 1) % 12] + " to " + end;
    return std::to_string(from.Day) + " to " + end;
}

bool ParseIsoDate(std::string_view text, CalendarDay& date) {
    int year, month, day;
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    if (!Digits(text.substr(0, 4), year) || !Digits(text.substr(5, 2), month) || !Digits(text.substr(8, 2), day))
        return false;
    if (year < 1 || month < 1 || month > 12) return false;
    // The month is known to be 1 to 12 by now. 2100-02-29 passes, 2027-02-29 does not; date is
    // written only after the last check.
    if (day < 1 || day > DaysInMonth(static_cast<Int16>(month), static_cast<Int16>(year))) return false;
    date.Year = static_cast<Int16>(year);
    date.Month = static_cast<Int16>(month);
    date.Day = static_cast<Int16>(day);
    return true;
}
