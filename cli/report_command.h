#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "analysis/counted_cycles.h"
#include "analysis/look_back.h"
#include "analysis/next_start_range.h"
#include "analysis/prediction.h"
#include "cli/commands.h"
#include "core/store.h"

// `lunavue report NAME [--json]`: the estimates of both methods as the results table of
// P shows them, with whole dates and the figures behind them, and the look back.
int RunReportCommand(const CommandEntry& command, const Arguments& arguments, const Moment& now);
extern const CommandHelp ReportHelp;

// What the report tells, gathered once for the text and the JSON.
struct Report {
    std::string Name;  // as given, any bytes
    CalendarDay Today;
    bool EnoughData = false;  // at least one complete cycle
    bool HaveTemperatures = false;
    Int16 CycleCount = 0;
    PredictionResults Results;
    NextStartRange Range;  // of the calendar method's next start
    long OverdueDays = 0;  // today after that next start, with no later start tagged
    long LateDays = 0;     // today after that range's last day, with no later start tagged
    std::vector<CalendarDay> Starts;  // the tagged starts, oldest first
    std::vector<Int16> Lengths;       // Lengths[k] from Starts[k] to Starts[k + 1]
    LookBack Past;
    // The temperature method's cycles: the window's, which CycleCount is too unless the
    // report covers the whole history.
    Int16 TemperatureCycleCount = 0;
    // With --all: the cycles, the calendar method and the look back cover every record,
    // from HistoryFrom (the oldest dated record) to Today; the temperature method stays on
    // the window, from WindowFrom.
    bool WholeHistory = false;
    CalendarDay HistoryFrom;
    CalendarDay WindowFrom;
    // Which of Lengths the calendar method counted (Counts[k] for Lengths[k]), and how
    // many: her marks and the rule for cycles far above her usual ones leave some out.
    // P's results table counts every cycle.
    std::vector<CycleCounting> Counts;
    Int16 CountedCycles = 0;
    // A break she marked on the latest start (a pregnancy, say): no next start is
    // expected, and none is late.
    bool InBreak = false;
    CalendarDay BreakSince;
    std::string BreakReason;
};

// Runs both methods and the look back on the records in memory, loaded with their cycle
// lengths derived. Leaves the records as they were, with the clock released.
void GatherReport(std::string_view name, Report& report);
// The same without the look back (Past stays empty): today's estimates alone.
void GatherEstimates(std::string_view name, Report& report);
// GatherReport over the whole history of the records in memory (HistoryOfRecords): the
// cycles, the calendar method and the look back take every start, before the window
// too; the temperature method's answers are the window's, as GatherReport gives them.
void GatherHistoryReport(std::string_view name, Report& report);

// "since Monday 2 November 2026 (pregnancy)", for a report in a break.
std::string BreakSinceText(const Report& report);

std::string ReportText(const Report& report);
std::string ReportJson(const Report& report);
