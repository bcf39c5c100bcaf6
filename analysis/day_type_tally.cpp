#include "analysis/day_type_tally.h"

#include "core/day_values.h"
#include "core/month_window.h"
#include "core/store.h"
#include "core/walks.h"

namespace {
// Counts the days of cycle `cycle`, which starts on (day, column). Only its first
// GraphDays days have rows in the tally; a longer cycle's later days are left out.
void TallyCycle(Int16 cycle, Int16 day, Int16 column) {
    Int16 length = Data.CycleLength[cycle];
    Int16 counted = length < GraphDays ? length : GraphDays;
    for (Int16 j = 1; j <= counted; ++j) {
        StepOneDay(day, column);
        if (column > WindowColumns) return;  // a length that runs past the window has nothing more to count
        Int16 type = Data.DayType(day, column);
        if (IsDayType(type)) ++Data.GraphCount(j, type);
    }
}
}  // namespace

void TallyDayTypes() {
    Data.GraphCount.Fill(0);
    Int16 cycle = 0;
    ForEachTaggedStart([&](Int16 day, Int16 column) {
        // The last start begins the cycle in progress, which is not counted.
        if (++cycle <= Data.CycleCount) TallyCycle(cycle, day, column);
    });
}
