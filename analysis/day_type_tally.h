#pragma once

// Counts the day types per cycle day of every complete cycle into GraphCount.
void TallyDayTypes();
