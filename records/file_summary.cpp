#include "records/file_summary.h"

#include <string>

#include "core/month_window.h"
#include "core/walks.h"
#include "records/record_file.h"
#include "records/record_text.h"

namespace {
// A data file of two years is some 20 KB; far past that it is not worth reading for a
// question.
constexpr size_t LongestSummarised = 16u << 20;

// Calendar order of two cells of the window.
bool Before(Int16 day, Int16 column, Int16 otherDay, Int16 otherColumn) {
    return column < otherColumn || (column == otherColumn && day < otherDay);
}
}  // namespace

FileSpan SpanOfDataFile(std::string_view path) {
    FileSpan span;
    std::string text;
    if (ReadTextFile(path, text, LongestSummarised) != 0) return span;
    // The file is placed in the store to be read as a load reads it (an encrypted one is
    // no data file here), and the records in memory come back whole afterwards.
    const KeptRecords kept;
    const ReadReport report = ReadRecordsText(text);
    Int16 firstDay = 0, firstColumn = 0, lastDay = 0, lastColumn = 0;
    auto widen = [&](Int16 day, Int16 column) {
        if (firstColumn == 0 || Before(day, column, firstDay, firstColumn)) firstDay = day, firstColumn = column;
        if (lastColumn == 0 || Before(lastDay, lastColumn, day, column)) lastDay = day, lastColumn = column;
    };
    if (report.outcome != LoadOutcome::NotDataFile && report.outcome != LoadOutcome::ReadFailed)
        for (CellsHolding what : {CellsHolding::TaggedStart, CellsHolding::FileReading, CellsHolding::DayType})
            ForEachCellHolding(what, widen);
    if (firstColumn != 0) {
        span.known = true;
        span.first.Day = firstDay;
        MonthOf(firstColumn, span.first.Month, span.first.Year);
        span.last.Day = lastDay;
        MonthOf(lastColumn, span.last.Month, span.last.Year);
    }
    return span;
}
