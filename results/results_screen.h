#pragma once
#include "analysis/prediction.h"

// Runs both methods on the records and shows the results table, or says that no
// complete cycle is recorded. Returns once a key is waiting; the key is left unread.
void ProcessData();
void ShowResults(const PredictionResults& results);
