#include "entry/data_entry.h"

// The guided entry arrives with the calendar editor; until then E and R return at once.
void EnterData() {}
