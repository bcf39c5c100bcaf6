#pragma once
#include "core/store.h"
#include "core/types.h"

// The six-month calendar on which the user tags cycle starts (TagMode), enters
// temperatures (TemperatureMode) or day types (DayTypeMode). Starts on today, page 4;
// returns only on Ctrl-Q once the tagged starts give plausible cycle lengths.
void EditCalendar(EditMode mode);

// The two key-help lines on rows 24 and 25; the action text follows "Enter/<5> -> ".
void ShowKeyHelp(const char* action);

// Tags an untagged day (red, StartDayMark in its Temperature cell) or untags a tagged
// one; HaveCycleData follows whether any day is left tagged.
void ToggleCycleStart(Int16 day, Int16 month, Int16 year);

// The cursor of the editor: a day of the month in MonthColumn column.
struct CalendarCursor {
    Int16 Day;
    Int16 Column;
};

// What a key does to the cursor, the page staying as it is; the cursor stays where it
// is at an outer edge of the page. Key codes as the editor reads them (72 up, 80 down,
// 75 left, 77 right); other codes leave it alone.
CalendarCursor MoveCursorByKey(CalendarCursor cursor, int code);
