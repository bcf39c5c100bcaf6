/*
 * Runs both methods in order of dependence: the statistics come first because the dates build on
 * the mean.
 */
#include "analysis/processing.h"

#include "analysis/calendar_method.h"
#include "analysis/temperature_method.h"
#include "core/store.h"

bool RunPrediction(PredictionResults& results) {
    // ShiftCount is only incremented later, so it must start at zero.
    results = PredictionResults();
    if (Data.CycleCount < 1) return false;
    CycleStatistics(results);
    results.NextStart = DateAfterLastStart(Round(results.MeanCycleLength));
    CalendarOvulation(results);
    CalendarFertilePhase(results);
    if (Data.HaveTemperatures) DetectTemperatureShifts(results);
    if (results.ShiftCount > 0) {
        TemperatureOvulation(results);
        TemperatureFertilePhase(results);
    }
    return true;
}
