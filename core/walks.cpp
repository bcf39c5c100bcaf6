#include "core/walks.h"

// The ranges say what IsTaggedStart, InFileReadingRange and IsDayType say, as bounds the
// scan can compare with; the walks' tests hold them to those.
bool NextCellHolding(CellsHolding what, Int16& day, Int16& column) {
    switch (what) {
        case CellsHolding::TaggedStart:
            return Data.CycleStart.NextBetween(0, 2, day, column);
        case CellsHolding::FileReading:
            return Data.Temperature.NextBetween(ReadingDue, HighestFileReading, day, column);
        case CellsHolding::DayType:
            return Data.DayType.NextBetween(0, DayTypeCount + 1, day, column);
    }
    return false;
}

bool FirstTaggedStart(Int16& day, Int16& column) {
    day = 0;
    column = 0;
    return NextCellHolding(CellsHolding::TaggedStart, day, column);
}

int CountTaggedStarts() {
    int starts = 0;
    ForEachTaggedStart([&](Int16, Int16) { ++starts; });
    return starts;
}
