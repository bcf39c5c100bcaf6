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

// Visits the tagged cycle starts, oldest first.
template <typename Visit>
void ForEachTaggedStart(Visit visit) {
    ForEachCell([&](Int16 day, Int16 column) {
        if (IsTaggedStart(day, column)) visit(day, column);
    });
}

// The oldest tagged start; false when none is tagged.
bool FirstTaggedStart(Int16& day, Int16& column);
int CountTaggedStarts();
