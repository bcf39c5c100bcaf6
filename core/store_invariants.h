#pragma once

// Checks of what every part of the program may rely on in the store. Each returns
// nullptr when the store keeps its promises, otherwise a description of the first
// broken one (valid until the next call). Tests and fuzz targets call them after
// every change they make; the program itself never needs to.

// Always true: every tagged start and nothing else carries StartDayMark, HaveCycleData
// matches the tags, every cell holds one of the values its grid allows, days that a
// month does not have hold nothing, and CycleCount indexes the cycle list.
const char* StoreInvariantViolation();

// True right after a data file was loaded, on top of the above: no ReadingDue and no
// TypeDue anywhere, and HaveTemperatures and HaveDayTypes tell whether any reading or
// day type was stored.
const char* LoadedStoreViolation();

// True after BuildCycleLengths: CycleCount is the number of tagged starts minus one.
const char* CycleListViolation();

// The number of tagged starts in the window.
int TaggedStartCount();
