#pragma once
#include <string>

#include "analysis/prediction.h"
#include "cli/commands.h"

// `lunavue status [NAME] [--within DAYS]`: one line for a shell prompt or a status bar,
// and an exit status a script can test.
int RunStatusCommand(const CommandEntry& command, const Arguments& arguments, const Moment& now);
extern const CommandHelp StatusHelp;

// The longest line the command prints: one row of the screen.
constexpr size_t LongestStatusLine = 80;

// What the line is made of, as the report's estimates give it.
struct StatusInput {
    CalendarDate today;
    bool started = false;     // a cycle start is tagged on or before today
    CalendarDate cycleStart;  // the latest of those
    bool estimated = false;   // a complete cycle, so the calendar method has its answers
    CalendarDate nextStart;   // the calendar method's probable next start
    CalendarDate calendarFertileFrom, calendarFertileTo;
    bool temperatureEstimated = false;  // the temperature method found a shift
    CalendarDate temperatureFertileFrom, temperatureFertileTo;
    long rangeHalfWidth = -1;  // of the next start's 90 % range; -1 with fewer than two cycles
    bool inBreak = false;      // a break marked on the latest start: no next start expected
    CalendarDate breakSince;
    std::string breakReason;
    long rangeEarly = -1;      // days the range begins before the next start; -1: rangeHalfWidth
};

// What the line tells, in days counted from today.
struct StatusFacts {
    bool started = false;
    long cycleDay = 0;  // the start is day 1
    bool estimated = false;
    long daysToNextStart = 0;  // negative when the next start is overdue
    CalendarDate nextStart;
    bool fertile = false;     // today lies in either method's potentially fertile phase
    long daysToFertile = -1;  // to the nearer beginning of a phase, today or ahead; -1: none
    long rangeHalfWidth = -1;
    bool inBreak = false;
    CalendarDate breakSince;
    std::string breakReason;
    long rangeEarly = -1;
    long lateDays = 0;  // past the range's last day, with a range; then the start is late
};

StatusFacts WorkOutStatus(const StatusInput& input);
// "day 12, potentially fertile, next start in 16 days (Mon 8 Feb, 90 % +-3)"; the year
// is written only when it is not today's, the 90 % range only for a start still to come
// and only where the line has room for it. A start past its expected day is told as
// such inside the range and as late after it, in as many words as the line has room for.
std::string StatusLine(const StatusFacts& facts, const CalendarDate& today);
// A next start, overdue or due within days, or a fertile phase that begins within days.
bool BeginsWithin(const StatusFacts& facts, long days);
