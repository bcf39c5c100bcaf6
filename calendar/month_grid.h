#pragma once
#include "core/store.h"
#include "core/types.h"

// Six months of the window per page, three to a row in two rows; page k holds the
// MonthColumns 6k-5..6k.
void GridPlaceOf(Int16 month, Int16 year, Int16& gridColumn, Int16& gridRow);
// Screen cell of a day; also for a day past the end of its month, where it would be.
void CellOf(Int16 day, Int16 month, Int16 year, Int16& column, Int16& row);
// Where marks are shown (MarksShown) a character stands in the blank column before a
// marked day's number and tells what the colour would: a start, a reading due, today,
// or the day's type by its digit, as the descriptions legend numbers them.
constexpr char NoMarker = ' ';
constexpr char StartMarker = '*';
constexpr char ReadingDueMarker = '?';
constexpr char TodayMarker = '>';
constexpr char DayTypeMarker(Int16 type) { return static_cast<char>('0' + type); }
// Repaints one cell with the given background colour, and its marker where marks are
// shown; the cursor ends after the number either way.
void PaintDay(Int16 day, Int16 month, Int16 year, Int16 colour, char marker);
// Only the marker before a day's number, where marks are shown.
void MarkBesideDay(Int16 day, Int16 month, Int16 year, char marker);
void DrawMonth(Int16 month, Int16 year, EditMode mode);
// Clears the screen and draws the page whose last month is the one given.
void DrawCalendar(Int16 month, Int16 year, EditMode mode);
