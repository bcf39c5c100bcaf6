#pragma once
#include <string>
#include <string_view>

#include "analysis/next_start_range.h"
#include "analysis/prediction.h"
#include "core/clock.h"

// The estimates as an iCalendar file (RFC 5545) of all-day events, for calendar
// programs to import. Figures and the store in, text out: no files, no messages.

// A TEXT value: backslash, semicolon and comma get a backslash and a line end (LF, CR
// or CRLF) becomes \n. Other control characters are left out and bytes that are not
// UTF-8 become U+FFFD, so that no reader has reason to refuse the value.
std::string EscapeCalendarText(std::string_view text);

// One content line as written: folded so that no line holds more than 75 octets before
// its CRLF, each continuation beginning with a space, and never inside a UTF-8 character.
std::string FoldedLine(std::string_view line);

struct CalendarRequest {
    std::string_view dataName;  // the data file's name as typed: the UIDs are made from it
    UtcReading stamp{};         // the moment of the export, the DTSTAMP of every event
    bool history = false;       // every tagged start of the window as an event too
    bool allStarts = false;     // with history: every start of the whole history instead
    int remindDays = -1;        // a reminder that many days before the next start; -1: none
};

struct CalendarFile {
    std::string text;
    int events = 0;
};

// The calendar of the estimates of both methods, as RunPrediction filled them, with the
// next start's 90 % range over the store's cycle lengths as a window event when it is
// wider than a day, and, when asked, the tagged starts in the store (or, with allStarts,
// those of the records' whole history, HistoryOfRecords).
//
// UIDs are "<16 hex digits>-<kind>@lunavue", the digits a hash of the data file's name
// without its folder, in small letters, with ".dat" added where it has no full stop: the
// same records give the same UIDs however the name is typed and wherever the file is
// kept. SEQUENCE is the first day's number of days from 1970-01-01 times 1000 plus the
// event's days less one: it changes exactly when the dates change, and grows when an
// estimate moves later.
CalendarFile CalendarFileText(const PredictionResults& results, const CalendarRequest& request);
