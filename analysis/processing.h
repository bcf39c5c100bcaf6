#pragma once

// Runs both methods on the records and shows the results table.
void ProcessData();
