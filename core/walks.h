#pragma once
#include "core/day_values.h"
#include "core/store.h"

// Visits every cell of the window in calendar order: month column by month column, day
// by day. Cells of days a month does not have are visited too.
template <typename Visit>
void ForEachCell(Visit visit) {
    for (Int16 column = 1; column <= WindowColumns; ++column)
        for (Int16 day = 1; day <= GridDays; ++day) visit(day, column);
}

// What a walk over the few cells that hold something looks for.
enum class CellsHolding { TaggedStart, FileReading, DayType };

// The next cell after (day, column) in calendar order that holds what is asked, or the
// first such cell when column is 0; false when there is none. The scan over every cell
// lies in one place, so that the walks below visit only the cells that hold something.
bool NextCellHolding(CellsHolding what, Int16& day, Int16& column);

// Visits, in calendar order, the cells that hold what is asked: the tagged cycle
// starts, the readings a data file keeps (InFileReadingRange), the day types.
template <typename Visit>
void ForEachCellHolding(CellsHolding what, Visit visit) {
    Int16 day = 0;
    Int16 column = 0;
    while (NextCellHolding(what, day, column)) visit(day, column);
}

// Visits the tagged cycle starts, oldest first.
template <typename Visit>
void ForEachTaggedStart(Visit visit) {
    ForEachCellHolding(CellsHolding::TaggedStart, visit);
}

// The oldest tagged start; false when none is tagged.
bool FirstTaggedStart(Int16& day, Int16& column);
int CountTaggedStarts();
