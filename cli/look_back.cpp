#include "cli/look_back.h"

#include <optional>
#include <string>
#include <vector>

#include "analysis/cycle_lengths.h"
#include "core/clock.h"
#include "core/dates.h"
#include "core/month_window.h"
#include "core/walks.h"
#include "records/record_text.h"

LookBack LookBackOverRecords(const PredictionResults& now) {
    LookBack lookBack;
    std::vector<CalendarDate> starts;
    ForEachTaggedStart([&](Int16 day, Int16 column) {
        CalendarDate start;
        start.Day = day;
        MonthOf(column, start.Month, start.Year);
        starts.push_back(start);
    });
    // Without a complete cycle there is nothing to judge, and the store is left alone.
    if (starts.size() < 2) return lookBack;
    // Every earlier day is a view of the same records: the store as the caller has it
    // is kept whole and given back, its day included, so nothing of the caller's changes.
    std::optional<KeptRecords> kept(std::in_place);
    // The records as the data file would hold them, read once: every earlier day sees
    // the same records, cut at its own end. The lines carry whole dates, so each day
    // places them in its own window.
    const RecordLines lines(RecordsText());
    // Cycle k runs from starts[k - 1] to starts[k]; its shift day has index k.
    for (size_t k = 1; k < starts.size(); ++k) {
        const CalendarDate dayBefore = AddDays(starts[k], -1);
        lines.Place(ReadingOf(dayBefore.Day, dayBefore.Month, dayBefore.Year));
        JudgeStart(starts[k], now.ShiftDay[static_cast<long>(k)], lookBack);
    }
    kept.reset();
    FinishLookBack(lookBack);
    return lookBack;
}
