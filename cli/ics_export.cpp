/*
 * Writes the estimates for a data file as an iCalendar text, to standard output or to a named
 * file. The command line and an existing output file are checked before the data file is loaded,
 * and the load must come before GatherEstimates, which reads the store. A marked break or too
 * little data ends the run before anything is written. A late start or a reminder whose day has
 * passed is only told, and the calendar is still made.
 */
#include "cli/ics_export.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/next_start_range.h"
#include "cli/report_command.h"
#include "cli/next_start_text.h"
#include "core/clock.h"
#include "core/dates.h"
#include "core/month_window.h"
#include "records/calendar_file.h"
#include "records/record_file.h"

namespace {
constexpr int LatestReminder = 30;
constexpr std::string_view CalendarBegins = "BEGIN:VCALENDAR";

struct IcsArguments {
    std::string_view out;  // empty: standard output
    bool history = false;
    bool allStarts = false;
    // -1 asks for no reminder; 0 is a real request, for the day of the start itself.
    int remindDays = -1;
};

// days may be set although the result is false: "45" is read and then turned down by the limit.
// ReadArguments answers that with a usage error, so the value goes no further.
bool ParseDays(std::string_view text, int& days) { return ParseCount(text, 2, days) && days <= LatestReminder; }

// What the command line asked for; the problem for a usage error, or empty.
std::string ReadArguments(const Arguments& given, IcsArguments& arguments) {
    const std::vector<std::string_view> names = given.Names();
    if (names.size() > 2) return "one output file at most; this is one more: " + std::string(names[2]);
    if (names.size() == 2) {
        // An empty out stands for standard output, so an empty name has to be refused here or it
        // would be taken for that. "-" asks for standard output and leaves out empty.
        if (names[1].empty()) return "an empty output file name";
        if (names[1] != "-") arguments.out = names[1];
    }
    // The whole history's starts are events as the window's are with --history.
    arguments.allStarts = given.Has("--all");
    arguments.history = given.Has("--history") || arguments.allStarts;
    if (given.Count("--remind") > 1) return "--remind is given once at most";
    const Argument* remind = given.Find("--remind");
    if (remind != nullptr && !ParseDays(remind->value, arguments.remindDays))
        return "--remind takes a number of days from 0 to " + std::to_string(LatestReminder) + ", not " +
               std::string(remind->value);
    return "";
}
}  // namespace

int RunIcsExport(const CommandEntry& command, const Arguments& given, const Moment& now) {
    IcsArguments arguments;
    std::string problem = ReadArguments(given, arguments);
    if (!problem.empty()) return CommandUsageError(command, problem);
    // ReadArguments sets only an upper limit on the names, so the caller must have made sure that
    // there is a first one.
    const std::string_view name = given.Names()[0];
    std::string out(arguments.out);
    if (!out.empty()) {
        std::string refusal = WhyNotReplace(out, {CalendarBegins}, "an iCalendar file");
        if (!refusal.empty()) {
            TellError(command.name, out + " is left alone: " + refusal);
            return 1;
        }
    }

    if (!LoadForCommand(command.name, name)) return 1;
    // The estimates the report gives: the cycles that count, and no next start in a break.
    Report report;
    GatherEstimates(name, report);
    // Tested before EnoughData because both can apply: GatherEstimates clears EnoughData when no
    // cycle counts, and in a break the message about the break is the one to give.
    if (report.InBreak) {
        TellError(command.name, std::string(name) + ": a break is marked since " + FullDate(report.BreakSince) +
                                    ", so no next start is expected to put in a calendar");
        return 1;
    }
    if (!report.EnoughData) {
        TellError(command.name, std::string(name) + ": no complete cycle is recorded, so there is nothing to estimate");
        return 1;
    }
    const PredictionResults& results = report.Results;
    CalendarRequest request;
    request.dataName = name;
    request.stamp = now.utc;
    request.history = arguments.history;
    request.allStarts = arguments.allStarts;
    request.remindDays = arguments.remindDays;
    // A reminder before today would go off at once, or never, in a calendar program.
    CalendarDate today;
    GetToday(today.Day, today.Month, today.Year);
    // For a start on 20 January and 3 days the reminder falls on 17 January: it is still set on
    // the 17th and has passed from the 18th on.
    const bool reminderPassed =
        request.remindDays >= 0 && DayNumber(results.NextStart) - request.remindDays < DayNumber(today);
    // Has to be settled before CalendarFileText reads the request.
    if (reminderPassed) request.remindDays = -1;
    const NextStartRange& range = report.Range;
    if (long overdue = report.OverdueDays; overdue > 0)
        TellError(command.name, "the next start is " + WaitWords({overdue, report.LateDays}, range, results.NextStart) +
                                    (reminderPassed ? "; no reminder is set" : ""));
    else if (reminderPassed)
        TellError(command.name, "the reminder's day has passed; no reminder is set");
    CalendarFile calendar = CalendarFileText(results, request);

    if (out.empty()) {
        if (WriteToStandardOutput(calendar.text)) return 0;
        TellError(command.name, std::string("standard output could not be written: ") + std::strerror(errno));
        return 1;
    }
    SaveResult saved = SaveTextFile(out, calendar.text);
    if (!saved.saved) {
        TellError(command.name, std::string(saved.path) + " could not be written: " + SaveProblemText(saved));
        return 1;
    }
    // Only a named file gets this line; on standard output it would end up inside the calendar.
    std::printf("Wrote %s: %d events.\n", Printable(saved.path).c_str(), calendar.events);
    return Flushed(stdout) ? 0 : 1;
}
