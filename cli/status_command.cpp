/*
 * Tells the state of the current cycle in one line and, when asked, in the exit status.
 * RunStatusCommand loads the file and gathers a report, InputOf reduces it to plain dates and
 * flags, WorkOutStatus turns these into day counts relative to today, and StatusLine puts the
 * counts into words. BeginsWithin tests the same counts, so the line and the exit status rest on
 * one set of facts. In those facts -1 marks an absent range or fertile phase, and the estimates
 * mean something only when the estimated flag is set.
 */
#include "cli/status_command.h"

#include <unistd.h>

#include <string_view>
#include <vector>

#include "cli/next_start_text.h"
#include "cli/passphrase_prompt.h"
#include "cli/report_command.h"
#include "core/dates.h"
#include "core/month_window.h"
#include "core/walks.h"

const CommandHelp StatusHelp = {
    nullptr,
    "\n"
    "Loads the data file NAME as G does and prints one line for a shell prompt\n"
    "or a status bar: the day of the current cycle (its start is day 1), whether\n"
    "today lies in the potentially fertile phase of either method, and the next\n"
    "start the calendar method expects, with its date and its 90 % range, or,\n"
    "when no later start is tagged, how many days past the expected day it is;\n"
    "only after the range's last day is it late:\n"
    "\n"
    "  day 12, potentially fertile, next start in 16 days (Mon 8 Feb, 90 % +-4)\n"
    "  day 31, 2 days past the expected day (Fri 5 Feb), inside the 90 % range\n"
    "  day 35, late by 2 days (expected Fri 5 Feb, 90 % range to Mon 8 Feb)\n"
    "\n"
    "The estimates are not a method of contraception and not medical advice.\n"
    "\n",
    "\n"
    "Exit status: 0 done; 1 the file was not loaded; 2 a usage error. With\n"
    "--within, 0 only when the next start (also one overdue) or a fertile phase\n"
    "begins within DAYS days, else 1, also when the records are too few to tell:\n"
    "\n"
    "  line=$(lunavue status --within 2) && notify-send \"$line\"\n"
    "\n"
    "With --within, a fertile phase that makes it 0 is named in the line too.\n",
};

namespace {
constexpr int MostWithinDigits = 3;


long DaysFrom(const CalendarDate& from, const CalendarDate& to) { return DayNumber(to) - DayNumber(from); }

bool Inside(const CalendarDate& day, const CalendarDate& from, const CalendarDate& to) {
    return DayNumber(day) >= DayNumber(from) && DayNumber(day) <= DayNumber(to);
}

std::string Days(long days) { return std::to_string(days) + (days == 1 ? " day" : " days"); }

// "Mon 8 Feb", with the year where it is not today's.
std::string StatusDate(const CalendarDate& date, const CalendarDate& today) {
    return AbbreviatedDate(date, date.Year != today.Year);
}

// The latest tagged start on or before today; false when there is none.
bool CycleStartOnOrBefore(const CalendarDate& today, CalendarDate& start) {
    // Each start that qualifies replaces the one before, so the walk has to go forward in time for
    // the last one kept to be the latest. The return inside the lambda only skips a start after
    // today; without a match the caller's date stays untouched.
    bool found = false;
    ForEachTaggedStart([&](Int16 day, Int16 column) {
        CalendarDate date;
        date.Day = day;
        MonthOf(column, date.Month, date.Year);
        if (DayNumber(date) > DayNumber(today)) return;
        start = date;
        found = true;
    });
    return found;
}

StatusInput InputOf(const Report& report) {
    StatusInput input;
    input.today = report.Today;
    input.started = CycleStartOnOrBefore(report.Today, input.cycleStart);
    input.estimated = report.EnoughData;
    const PredictionResults& r = report.Results;
    input.nextStart = r.NextStart;
    input.calendarFertileFrom = r.CalendarFertileFrom;
    input.calendarFertileTo = r.CalendarFertileTo;
    input.temperatureEstimated = report.EnoughData && r.ShiftCount > 0;
    input.temperatureFertileFrom = r.TemperatureFertileFrom;
    input.temperatureFertileTo = r.TemperatureFertileTo;
    // With no known range both values keep their -1, which later leaves the range out of the line
    // and lateDays at 0.
    if (report.Range.Known) {
        input.rangeHalfWidth = report.Range.HalfWidth;
        input.rangeEarly = report.Range.EarlyDays;
    }
    input.inBreak = report.InBreak;
    input.breakSince = report.BreakSince;
    input.breakReason = report.BreakReason;
    return input;
}
}  // namespace

StatusFacts WorkOutStatus(const StatusInput& input) {
    StatusFacts facts;
    facts.started = input.started;
    // A start on 1 Feb makes 12 Feb day 12: 11 days apart, plus one.
    if (input.started) facts.cycleDay = DaysFrom(input.cycleStart, input.today) + 1;
    facts.inBreak = input.inBreak;
    facts.breakSince = input.breakSince;
    facts.breakReason = input.breakReason;
    if (facts.inBreak) return facts;  // no next start and no fertile phase is estimated in a break
    // In a break this is not reached, so estimated stays false and BeginsWithin answers false
    // whatever estimates the input holds.
    facts.estimated = input.estimated;
    if (!input.estimated) return facts;
    facts.nextStart = input.nextStart;
    facts.daysToNextStart = DaysFrom(input.today, input.nextStart);
    // With 5 Feb expected and a half width of 3 the range ends on 8 Feb. On 10 Feb daysToNextStart
    // is -5 and lateDays becomes 5 - 3 = 2; on 7 Feb 2 is not above 3 and lateDays stays 0.
    facts.rangeHalfWidth = input.rangeHalfWidth;
    facts.rangeEarly = input.rangeEarly >= 0 ? input.rangeEarly : input.rangeHalfWidth;
    // The range ends rangeHalfWidth days after the expected day.
    if (input.rangeHalfWidth >= 0 && -facts.daysToNextStart > input.rangeHalfWidth)
        facts.lateDays = -facts.daysToNextStart - input.rangeHalfWidth;
    struct Phase {
        bool known;
        CalendarDate from, to;
    } phases[] = {
        {true, input.calendarFertileFrom, input.calendarFertileTo},
        {input.temperatureEstimated, input.temperatureFertileFrom, input.temperatureFertileTo},
    };
    for (const Phase& phase : phases) {
        if (!phase.known) continue;
        if (Inside(input.today, phase.from, phase.to)) facts.fertile = true;
        long ahead = DaysFrom(input.today, phase.from);
        // A phase that began before today gives a negative distance and is passed over here,
        // though it can still set fertile. Of beginnings in 6 and in 4 days the 4 is kept; one
        // that begins today counts as 0.
        if (ahead >= 0 && (facts.daysToFertile < 0 || ahead < facts.daysToFertile)) facts.daysToFertile = ahead;
    }
    return facts;
}

std::string StatusLine(const StatusFacts& facts, const CalendarDate& today) {
    std::string line = facts.started ? "day " + std::to_string(facts.cycleDay) : "no cycle start recorded";
    if (facts.inBreak) {
        line += ", break";
        if (!facts.breakReason.empty()) {
            line += ": ";
            line += facts.breakReason;
        }
        line += " since ";
        line += StatusDate(facts.breakSince, today);
        return line;
    }
    // Tested before the day counts are read: without an estimate daysToNextStart is still 0, which
    // would read as a start expected today.
    if (!facts.estimated) return line + "; too few records for an estimate (two starts needed)";
    if (facts.fertile) line += ", potentially fertile";
    const std::string date = StatusDate(facts.nextStart, today);
    if (facts.daysToNextStart < 0) {
        const NextStartWait wait{-facts.daysToNextStart, facts.lateDays};
        const std::string rangeEnd =
            facts.rangeHalfWidth >= 0 ? StatusDate(AddDays(facts.nextStart, facts.rangeHalfWidth), today) : "";
        // The wordings are tried in the order given and the first that fits is taken; the 2 counts
        // the comma and the blank. If none fits, the last is used regardless, so the list must not
        // be empty.
        const std::vector<std::string> told = ShortWaitWords(wait, date, rangeEnd);
        for (const std::string& words : told)
            if (line.size() + 2 + words.size() <= LongestStatusLine) return line + ", " + words;
        return line + ", " + told.back();
    }
    const std::string when = facts.daysToNextStart > 0 ? ", next start in " + Days(facts.daysToNextStart)
                                                       : std::string(", next start expected today");
    if (facts.rangeHalfWidth >= 0) {
        // Built in full and then measured, since dates and counts vary in length; when it is too
        // long, the range is dropped and the date stays.
        std::string ranged =
            line + when + " (" + date + ", 90 % " + RangeReachText(facts.rangeEarly, facts.rangeHalfWidth) + ")";
        if (ranged.size() <= LongestStatusLine) return ranged;
    }
    return line + when + " (" + date + ")";
}

bool BeginsWithin(const StatusFacts& facts, long days) {
    // Without this test the default daysToNextStart of 0 would pass for a start due today.
    if (!facts.estimated) return false;
    // An overdue start has not begun yet: it is due any day.
    if (facts.daysToNextStart <= days) return true;
    // The lower bound matters because -1 means that no beginning lies ahead, and it would pass the
    // upper test.
    return facts.daysToFertile >= 0 && facts.daysToFertile <= days;
}

int RunStatusCommand(const CommandEntry& command, const Arguments& arguments, const Moment&) {
    std::string_view name;
    if (int usage = 0; !TakeOneName(command, arguments, name, usage)) return usage;
    if (arguments.Count("--within") > 1) return CommandUsageError(command, "--within is given once at most");
    // -1 means the option was not given; 0 is a limit of its own, asking about today.
    int within = -1;
    if (const Argument* given = arguments.Find("--within");
        given != nullptr && !ParseCount(given->value, MostWithinDigits, within))
        return CommandUsageError(command, "--within takes a number of days up to 999, as 2, not " +
                                              std::string(given->value));

    // A status line is wanted at once, in a prompt or a bar: it never waits for a passphrase.
    if (arguments.Has("--no-prompt") || isatty(STDOUT_FILENO) != 1) ForbidPassphrasePrompt();
    LoadStatus outcome = LoadStatus::Loaded;
    if (!LoadForCommand(command.name, name, &outcome)) {
        // The text goes to standard output so that a prompt or bar has something to show, while
        // the exit status still tells of the failure.
        if (outcome == LoadStatus::NoPassphrase || outcome == LoadStatus::NoKey) WriteToStandardOutput("encrypted; no key\n");
        return 1;
    }
    Report report;
    GatherEstimates(name, report);
    const StatusFacts facts = WorkOutStatus(InputOf(report));
    std::string line = StatusLine(facts, report.Today);
    // What made --within fire goes into the line a notification shows: a fertile phase
    // to come is in no other part of it.
    const bool fires = within >= 0 && BeginsWithin(facts, within);
    // Here the fertile phase alone made it fire, so daysToFertile lies between 0 and within and
    // can be added to today's date.
    if (fires && !facts.fertile && facts.daysToNextStart > within) {
        std::string reason = ", fertile phase from ";
        reason += StatusDate(AddDays(report.Today, facts.daysToFertile), report.Today);
        // The range gives way to it where the row has no room for both.
        StatusFacts shorter = facts;
        shorter.rangeHalfWidth = -1;
        if (line.size() + reason.size() > LongestStatusLine) line = StatusLine(shorter, report.Today);
        if (line.size() + reason.size() <= LongestStatusLine) line += reason;
    }
    if (!WriteToStandardOutput(line + "\n")) return 1;
    if (within < 0) return 0;
    return fires ? 0 : 1;
}
