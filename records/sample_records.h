#pragma once

// Fills the store with two plausible years of records ending today: a cycle start every
// 26 to 31 days, a waking temperature on the mornings that take one with a rise after
// ovulation, and five named day types on some of the days. The same date gives the same
// records; a later date gives records that end on that day.
void FillSampleRecords();
