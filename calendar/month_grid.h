#pragma once
#include "core/store.h"
#include "core/types.h"

// Six months of the window per page, three to a row in two rows; page k holds the
// MonthColumns 6k-5..6k.
void GridPlaceOf(Int16 month, Int16 year, Int16& gridColumn, Int16& gridRow);
// Screen cell of a day; also for a day past the end of its month, where it would be.
void CellOf(Int16 day, Int16 month, Int16 year, Int16& column, Int16& row);
void PaintDay(Int16 day, Int16 month, Int16 year, Int16 colour);
void DrawMonth(Int16 month, Int16 year, EditMode mode);
// Clears the screen and draws the page whose last month is the one given.
void DrawCalendar(Int16 month, Int16 year, EditMode mode);
