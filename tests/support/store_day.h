#pragma once
// The day a test means, handed to the code as main hands down the day it read.
#include "core/clock.h"
#include "core/store.h"

// The store's WindowDay: the records are placed and every computation runs for this day.
// Data = Store() empties it; ResetStore() keeps it.
inline void SetStoreDay(Int16 day, Int16 month, Int16 year) { Data.WindowDay = ReadingOf(day, month, year); }

// The moment a command run by a test is given: midnight UTC of the store's day.
inline Moment StoreMoment() { return MomentOfDay(Data.WindowDay); }

// A store emptied of everything, the day the test set kept.
inline void ResetStore() {
    const ClockReading day = Data.WindowDay;
    Data = Store();
    Data.WindowDay = day;
}
