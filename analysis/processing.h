#pragma once
#include "analysis/prediction.h"

// Runs both methods on the records in memory, the calendar method first; false, with
// nothing computed, when no complete cycle is recorded. Fahrenheit readings of the store
// are rewritten in Celsius on the way.
bool RunPrediction(PredictionResults& results);
