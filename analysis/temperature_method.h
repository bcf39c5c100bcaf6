#pragma once
#include "analysis/prediction.h"

// Rewrites every Fahrenheit reading (above 40.0) of the store in Celsius, for good,
// then looks for the temperature shift of each complete cycle: fills ShiftDay and
// ShiftCount, which the caller has set to 0.
void DetectTemperatureShifts(PredictionResults& results);

// Luteal statistics and the ovulation window counted back from the expected end of the
// coming cycle. Only when ShiftCount > 0; needs MeanCycleLength.
void TemperatureOvulation(PredictionResults& results);

// The fertile phase: 3 days before to 1 day after the window, with the spread rounded.
void TemperatureFertilePhase(PredictionResults& results);
