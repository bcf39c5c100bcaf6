#include "analysis/processing.h"

// The results table arrives with the month grid; until then P returns at once.
void ProcessData() {}
