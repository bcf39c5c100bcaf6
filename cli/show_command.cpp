/*
 * Prints recorded days as lines of text, either the one day asked for or the latest days that hold
 * something. RunShowCommand checks the arguments first, then loads the data file, and only after
 * that takes the history, which DaysOf merges from five lists into one map keyed by day number.
 * DayLine turns one entry of that map, or none, into a line and works out the cycle day from the
 * list of starts. The output is gathered in one string and written once at the end.
 */
#include "cli/show_command.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "cli/day_argument.h"
#include "cli/record_words.h"
#include "core/dates.h"
#include "core/month_window.h"
#include "records/record_text.h"

const CommandHelp ShowHelp = {
    nullptr,
    "\n"
    "Loads the data file NAME as G does and prints what is recorded, one line a\n"
    "day: a cycle start, the reading with its unit, the day type with its name,\n"
    "and what a change set aside on the day (kept in the file, not counted).\n"
    "With --date, that one day, also when nothing is recorded on it; otherwise\n"
    "the last N days that hold something (7 without --last), oldest first. Every\n"
    "day of the file counts, also those before the 24 months the calendar shows:\n"
    "\n"
    "  Wed 13 Jan 2027, cycle day 27: day type 3 (PMS)\n"
    "\n",
    "\n"
    "Exit status: 0 done; 1 the file was not loaded; 2 a usage error.\n",
};

namespace {
constexpr int DefaultLast = 7;
constexpr int MostLastDigits = 5;

// What one day holds, in the order a line names it.
struct DayRecords {
    bool start = false;
    // Zero stands for no value in the numeric fields; DayLine names only values above zero.
    double reading = 0.0;
    Int16 type = 0;
    double asideReading = 0.0;
    Int16 asideType = 0;
};

std::map<long, DayRecords> DaysOf(const RecordsHistory& history) {
    // Indexing creates the entry on first use, so a day named by several lists ends up with one
    // merged entry, and a day in none has no key. Where a list holds a date twice, the later item
    // wins.
    std::map<long, DayRecords> days;
    for (const CalendarDay& start : history.starts) days[DayNumber(start)].start = true;
    for (const DatedReading& r : history.readings) days[DayNumber(r.date)].reading = r.value;
    for (const DatedDayType& t : history.dayTypes) days[DayNumber(t.date)].type = t.type;
    for (const DatedReading& r : history.asideReadings) days[DayNumber(r.date)].asideReading = r.value;
    for (const DatedDayType& t : history.asideDayTypes) days[DayNumber(t.date)].asideType = t.type;
    return days;
}

std::string DayLine(long number, const DayRecords* records, const std::vector<CalendarDay>& starts) {
    const CalendarDay date = DateOfDayNumber(number);
    std::string line = AbbreviatedDate(date, true);  // the year always: the days may lie years back
    // The day of the cycle the day lies in, counted from its start as day 1.
    const CalendarDay* start = nullptr;
    // The loop runs to the end and keeps the last match, so the starts must be in ascending order
    // for the nearest one to win. A day before the first start gets no cycle day.
    for (const CalendarDay& s : starts)
        if (DayNumber(s) <= number) start = &s;
    if (start != nullptr) {
        line += ", cycle day ";
        // With a start on 18 Dec 2026, 13 Jan 2027 lies 26 days later and is cycle day 27.
        line += std::to_string(number - DayNumber(*start) + 1);
    }
    line += ": ";
    std::vector<std::string> parts;
    if (records != nullptr) {
        if (records->start) parts.push_back("cycle start");
        if (records->reading > 0.0) parts.push_back("temperature " + ReadingText(records->reading));
        if (records->type > 0) parts.push_back(DayTypeText(records->type));
        if (records->asideReading > 0.0) parts.push_back("set aside: temperature " + ReadingText(records->asideReading));
        if (records->asideType > 0) parts.push_back("set aside: " + DayTypeText(records->asideType));
    }
    if (parts.empty()) parts.push_back("nothing recorded");
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) line += ", ";
        line += parts[i];
    }
    return line;
}
}  // namespace

int RunShowCommand(const CommandEntry& command, const Arguments& arguments, const Moment& now) {
    std::string_view name;
    if (int usage = 0; !TakeOneName(command, arguments, name, usage)) return usage;
    for (const char* option : {"--date", "--last"})
        if (arguments.Count(option) > 1) return CommandUsageError(command, std::string(option) + " is given once at most");
    const Argument* dated = arguments.Find("--date");
    const Argument* last = arguments.Find("--last");
    if (dated != nullptr && last != nullptr) return CommandUsageError(command, "--date or --last, not both");
    const CalendarDay today{now.local.Day, now.local.Month, now.local.Year};
    CalendarDay day = today;
    if (dated != nullptr && !ParseDayArgument(dated->value, today, day))
        return CommandUsageError(command, DayArgumentProblem("--date", dated->value, today));
    int count = DefaultLast;
    if (last != nullptr && (!ParseCount(last->value, MostLastDigits, count) || count < 1))
        return CommandUsageError(command, "--last takes a number of days, as 7, not " + std::string(last->value));

    if (!LoadForCommand(command.name, name)) return 1;
    const RecordsHistory history = HistoryOfRecords();
    const std::map<long, DayRecords> days = DaysOf(history);
    std::string out;
    if (dated != nullptr) {
        // A day without an entry passes a null pointer, which DayLine words as nothing recorded.
        const auto found = days.find(DayNumber(day));
        out = Printable(DayLine(DayNumber(day), found == days.end() ? nullptr : &found->second, history.starts));
        out += '\n';
    } else {
        // The last days that hold something, up to today: a line dated later is no record.
        std::vector<long> shown;
        // Walks back from the newest day; a day after today is passed over without using up the
        // count. With today as day 100, a count of 2 and entries on 90, 95, 99 and 103, it takes
        // 99 and 95.
        for (auto it = days.rbegin(); it != days.rend() && shown.size() < static_cast<size_t>(count); ++it)
            if (it->first <= DayNumber(today)) shown.push_back(it->first);
        // The days were collected newest first, so a second reversal prints the oldest first.
        for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
            out += Printable(DayLine(*it, &days.at(*it), history.starts));
            out += '\n';
        }
        if (shown.empty()) out = "nothing is recorded\n";
    }
    return WriteToStandardOutput(out) ? 0 : 1;
}
