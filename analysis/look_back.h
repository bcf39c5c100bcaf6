#pragma once
#include <vector>

#include "analysis/next_start_range.h"
#include "analysis/prediction.h"

// How well the calendar method would have foretold her own past starts. Each tagged
// start is predicted from the records as they stood on the day before it, with the
// results table's arithmetic (the date steps are its own routine), and compared with the
// start she tagged.

// A start is judged only when the day before it saw at least this many complete
// cycles: a mean of fewer says little.
constexpr Int16 LookBackCyclesNeeded = 3;
// The errors are counted up to this many days.
constexpr int LookBackDaysCounted = 3;

struct JudgedStart {
    CalendarDate TaggedStart;  // the start she tagged
    CalendarDate CycleStart;   // the latest start before it: the cycle the prediction was for
    Int16 CyclesBefore = 0;    // complete cycles the prediction rested on
    CalendarDate PredictedStart;
    long ErrorDays = 0;          // predicted minus tagged: negative when foretold too early
    CalendarDate OvulationFrom;  // the calendar method's ovulation window for that cycle
    CalendarDate OvulationTo;
    Int16 ShiftDay = 0;  // that cycle's recognised shift, days after CycleStart; 0 for none
    bool ShiftInWindow = false;
    NextStartRange Range;  // the 90 % range foretold with PredictedStart
    bool InRange = false;  // the tagged start fell inside it
};

struct LookBack {
    std::vector<JudgedStart> Starts;  // oldest first
    // Within[n]: starts foretold within n days either way; a start within 1 day counts
    // for 2 and 3 as well.
    int Within[LookBackDaysCounted + 1] = {};
    double MeanAbsoluteError = 0.0;  // over Starts; 0 when none is judged
    int CyclesWithShift = 0;         // judged cycles with a recognised shift
    int ShiftsInWindow = 0;          // of those, the shifts inside the calendar's window
    int WithinRange = 0;             // judged starts inside the 90 % range foretold for them
};

// The look back over tagged starts, oldest first and each on a later day than the one
// before. Each start is judged as the records placed anew for the day before it would
// judge it: they hold the starts up to that day in the 24 months ending with its month,
// so a cycle that began before those months is not counted then, and the starts after
// that day are not there yet. cycleShifts[k - 1] is the recognised shift of the cycle
// from starts[k - 1] to starts[k], days after its start, 0 for none; a shift not given
// counts as none. One pass over the starts: the cost grows with their number, not with
// its square.
LookBack LookBackOverStarts(const std::vector<CalendarDate>& starts, const std::vector<Int16>& cycleShifts);

// The tallies and the mean over the judged starts.
void FinishLookBack(LookBack& lookBack);
