#include "core/walks.h"

bool FirstTaggedStart(Int16& day, Int16& column) {
    for (column = 1; column <= WindowColumns; ++column)
        for (day = 1; day <= GridDays; ++day)
            if (IsTaggedStart(day, column)) return true;
    return false;
}

int CountTaggedStarts() {
    int starts = 0;
    ForEachTaggedStart([&](Int16, Int16) { ++starts; });
    return starts;
}
