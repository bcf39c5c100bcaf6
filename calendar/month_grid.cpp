/*
 * Draws a page of six months on the text screen and repaints single days on it. DrawCalendar walks
 * six window columns and has DrawMonth write each month's days, with MarkDay adding the marks of
 * the edit mode straight after each number. PaintDay and MarkBesideDay later change one day of a
 * page already drawn, finding its place through CellOf. Both paths use the same cell arithmetic
 * and end in the same helpers, so a repaint lands exactly on the number drawn before. The marks
 * are read from the shared store, Data.
 */
#include "calendar/month_grid.h"

#include <cstring>

#include "console/console.h"
#include "core/day_values.h"
#include "core/month_window.h"
#include "screens/screen_routines.h"

namespace {
const char* const MonthNames[] = {"JANUARY", "FEBRUARY", "MARCH",     "APRIL",   "MAY",      "JUNE",
                                  "JULY",    "AUGUST",   "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};

void WriteDayNumber(Int16 day) { WriteInteger(day, 2); }

// Where a day's number stands on the screen.
struct DayPlace {
    Int16 column;
    Int16 row;
};

// The marker goes first, so that the cursor ends after the number as without it.
void WriteMarker(DayPlace place, char marker) {
    // Without marks the column before the number stays untouched, and the cursor is not moved.
    if (!MarksShown()) return;
    MoveCursor(place.column - 1, place.row);
    WriteChar(marker);
}

void PaintAt(DayPlace place, Int16 day, Int16 colour, char marker) {
    WriteMarker(place, marker);
    SetBackground(colour);
    MoveCursor(place.column, place.row);
    WriteDayNumber(day);
    // Black is restored here because the background stays set for whatever is written next.
    SetBackground(Black);
}

void RewriteBrightAt(DayPlace place, Int16 day) {
    MoveCursor(place.column, place.row);
    HighIntensity();
    WriteDayNumber(day);
    NormalIntensity();
}

// Marks of the mode, in the order in which a later one wins. The place comes from the
// month's drawing, which has it at hand for every day.
void MarkDay(Int16 day, DayPlace place, Int16 column, EditMode mode) {
    if (mode == TemperatureMode) {
        double reading = Data.Temperature(day, column);
        if (IsReadingDue(reading)) PaintAt(place, day, Green, ReadingDueMarker);
        if (IsReading(reading)) RewriteBrightAt(place, day);
    }
    if (mode == DayTypeMode) {
        Int16 type = Data.DayType(day, column);
        if (IsDayType(type)) PaintAt(place, day, DayTypeColour(type), DayTypeMarker(type));
        if (IsTypeDue(type)) RewriteBrightAt(place, day);
    }
    // Tested last and in every mode, so a start's red covers any colour or brightness the mode
    // gave the day.
    if (IsTaggedStart(day, column)) PaintAt(place, day, Red, StartMarker);
}

void WriteYearHeading(Int16 firstYear, Int16 lastYear) {
    SetBackground(Blue);
    NormalIntensity();
    // Six consecutive months touch two years at most, so the first and last year tell everything;
    // the wider pair starts two columns further left to stay centred.
    if (firstYear == lastYear) {
        MoveCursor(38, 3);
        WriteInteger(firstYear, 0);
    } else {
        MoveCursor(36, 3);
        WriteInteger(firstYear, 0);
        WriteChar('-');
        WriteInteger(lastYear, 0);
    }
    SetBackground(Black);
}
}  // namespace

void GridPlaceOf(Int16 month, Int16 year, Int16& gridColumn, Int16& gridRow) {
    Int16 column = ColumnOf(month, year);
    // Columns 19 to 24 give grid columns 0, 1, 2, 0, 1, 2, with 19 to 21 in grid row 0 and 22 to
    // 24 in row 1.
    gridColumn = static_cast<Int16>((column + 2) % 3);
    gridRow = static_cast<Int16>(((column - 1) / 3) % 2);
}

void CellOf(Int16 day, Int16 month, Int16 year, Int16& column, Int16& row) {
    Int16 gridColumn, gridRow;
    GridPlaceOf(month, year, gridColumn, gridRow);
    // Counts from 0 for Sunday, matching the weekday line that DrawMonth writes.
    Int16 firstWeekday = WeekdayOf(1, month, year);
    // Counted on from the first, so a day beyond the month's end gets its place too.
    column = static_cast<Int16>(23 * gridColumn + 7 + 3 * (((firstWeekday + day - 1) % 7 + 7) % 7));
    // With the first on weekday 3, day 4 is still in the first week (6 / 7 = 0) and day 5 opens
    // the second (7 / 7 = 1), at the Sunday column.
    row = static_cast<Int16>(8 * gridRow + 7 + (day + firstWeekday - 1) / 7);
}

void PaintDay(Int16 day, Int16 month, Int16 year, Int16 colour, char marker) {
    DayPlace place;
    CellOf(day, month, year, place.column, place.row);
    PaintAt(place, day, colour, marker);
}

void MarkBesideDay(Int16 day, Int16 month, Int16 year, char marker) {
    DayPlace place;
    CellOf(day, month, year, place.column, place.row);
    WriteMarker(place, marker);
}

void DrawMonth(Int16 month, Int16 year, EditMode mode) {
    const char* name = MonthNames[month - 1];
    Int16 monthColumn = ColumnOf(month, year);
    Int16 gridColumn, gridRow;
    GridPlaceOf(month, year, gridColumn, gridRow);
    // A month takes eight rows: name, weekday line and up to six weeks, so the second grid row
    // begins right below the first.
    WriteAt(23 * gridColumn + 16 - static_cast<int>(std::strlen(name)) / 2, 8 * gridRow + 5, name);
    MoveCursor(23 * gridColumn + 7, 8 * gridRow + 6);
    WriteText("Su Mo Tu We Th Fr Sa");
    Int16 days = DaysInMonth(month, year);
    Int16 firstWeekday = WeekdayOf(1, month, year);
    for (Int16 day = 1; day <= days; ++day) {
        // Must stay the same arithmetic as in CellOf, or later repaints would miss the numbers
        // drawn here.
        const DayPlace place{static_cast<Int16>(23 * gridColumn + 7 + 3 * (((firstWeekday + day - 1) % 7 + 7) % 7)),
                             static_cast<Int16>(8 * gridRow + 7 + (day + firstWeekday - 1) / 7)};
        MoveCursor(place.column, place.row);
        WriteDayNumber(day);
        MarkDay(day, place, monthColumn, mode);
    }
}

void DrawCalendar(Int16 month, Int16 year, EditMode mode) {
    ShowTitle();
    Int16 last = ColumnOf(month, year);
    // The month given must stand in window column 6 or later, or the page would begin before
    // column 1.
    Int16 first = static_cast<Int16>(last - 5);
    Int16 firstMonth, firstYear, lastMonth, lastYear;
    MonthOf(first, firstMonth, firstYear);
    MonthOf(last, lastMonth, lastYear);
    WriteYearHeading(firstYear, lastYear);
    for (Int16 column = first; column <= last; ++column) {
        Int16 shownMonth, shownYear;
        MonthOf(column, shownMonth, shownYear);
        DrawMonth(shownMonth, shownYear, mode);
        GetToday(Data.Today.Day, Data.Today.Month, Data.Today.Year);
        // Comes after DrawMonth, which would otherwise write over the blue; a tagged start or a
        // nonzero temperature cell keeps its own look.
        if (column == 24 && !IsTaggedStart(Data.Today.Day, 24) && Data.Temperature(Data.Today.Day, 24) == 0.0)
            PaintDay(Data.Today.Day, Data.Today.Month, Data.Today.Year, Blue, TodayMarker);
    }
}
