/*
 * Defines Data and empties its records field by field, so a field that ClearData does not name
 * survives the clearing.
 */
#include "core/store.h"

Store Data;

void ClearData() {
    Data.CycleStart.Fill(0);
    Data.Temperature.Fill(0.0);
    Data.DayType.Fill(0);
    Data.CycleLength.Fill(0);
    for (Int16 i = 1; i <= DayTypeCount; ++i) Data.Description[i].Clear();
    Data.GraphCount.Fill(0);
    Data.CycleCount = 0;
    Data.HaveDayTypes = false;
    Data.HaveTemperatures = false;
    Data.HaveCycleData = false;
    ++Data.RecordsCleared;
}
