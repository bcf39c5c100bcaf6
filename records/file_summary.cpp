#include "records/file_summary.h"

#include <string>

#include "core/dates.h"
#include "records/record_file.h"
#include "records/record_text.h"

namespace {
// A data file of two years is some 20 KB; far past that it is not worth reading for a
// question.
constexpr size_t LongestSummarised = 16u << 20;
}  // namespace

FileSpan SpanOfDataFile(std::string_view path) {
    FileSpan span;
    std::string text;
    if (ReadTextFile(path, text, LongestSummarised) != 0) return span;
    // The file is placed in the store to be read as a load reads it (an encrypted one is
    // no data file here), and the records in memory come back whole afterwards.
    const KeptRecords kept;
    const ReadReport report = ReadRecordsText(text);
    if (report.outcome == LoadOutcome::NotDataFile || report.outcome == LoadOutcome::ReadFailed) return span;
    // Every year the file holds, not only the window's: what a replacement would lose.
    const RecordsHistory history = HistoryOfRecords();
    auto widen = [&](const CalendarDay& day) {
        if (!span.known || DayNumber(day) < DayNumber(span.first)) span.first = day;
        if (!span.known || DayNumber(day) > DayNumber(span.last)) span.last = day;
        span.known = true;
    };
    for (const CalendarDay& start : history.starts) widen(start);
    for (const DatedReading& reading : history.readings) widen(reading.date);
    for (const DatedDayType& type : history.dayTypes) widen(type.date);
    return span;
}
