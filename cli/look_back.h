#pragma once
#include "analysis/look_back.h"

// The look back over the records in memory, loaded at today's date with their cycle
// lengths derived; now is what RunPrediction gave for them (its shift days are the
// recognised shifts of the judged cycles). Each tagged start is judged from the records
// reloaded with the clock fixed to the day before it. Afterwards the clock is released
// and the records are loaded again as they were.
LookBack LookBackOverRecords(const PredictionResults& now);
