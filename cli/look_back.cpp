#include "cli/look_back.h"

#include <vector>

#include "core/month_window.h"
#include "core/walks.h"

LookBack LookBackOverRecords(const PredictionResults& now) {
    std::vector<CalendarDate> starts;
    ForEachTaggedStart([&](Int16 day, Int16 column) {
        CalendarDate start;
        start.Day = day;
        MonthOf(column, start.Month, start.Year);
        starts.push_back(start);
    });
    // Cycle k runs from starts[k - 1] to starts[k]; now numbers it k, the list k - 1.
    std::vector<Int16> shifts;
    for (size_t k = 1; k < starts.size(); ++k) shifts.push_back(now.ShiftDay[static_cast<long>(k)]);
    return LookBackOverStarts(starts, shifts);
}
