#pragma once
#include "analysis/look_back.h"

// The look back over the records in memory, placed for the store's WindowDay with their
// cycle lengths derived; now is what RunPrediction gave for them (its shift days are the
// recognised shifts of the judged cycles). Each tagged start is judged as the records
// placed anew for the day before it would judge it, without placing them: the store is
// only read.
LookBack LookBackOverRecords(const PredictionResults& now);
