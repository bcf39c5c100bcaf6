#pragma once
#include "core/store.h"
#include "core/types.h"

// What BuildCycleLengths says about the lengths it derived.
constexpr Int16 CycleLengthsPlausible = 0;    // all within 15..40 days, or no complete cycle
constexpr Int16 CycleLengthsImplausible = 2;  // at least one length outside 15..40 days
constexpr Int16 ShortestPlausibleCycle = 15;
constexpr Int16 LongestPlausibleCycle = 40;

// Derives CycleCount and CycleLength (oldest first) from the tagged starts. Every start
// the window can hold takes part: the lists have room for one start per cell.
Int16 BuildCycleLengths();

// Copy the readings, then rebuild Temperature for the temperature pass: StartDayMark
// stays on the starts, every temperature day gets its earlier reading or ReadingDue,
// every other cell 0. Called one directly after the other.
void CopyTemperatures();
void PrepareTemperatureDays();

// The same for the day types: every day-type day gets its earlier type or TypeDue.
void CopyDayTypes();
void PrepareDayTypeDays();

// The days the two passes ask about, chosen as PrepareTemperatureDays and
// PrepareDayTypeDays choose them, from the tags and markers now in the store: a reading
// on every day from the first start up to today but each start and the two days after
// it; a day type on every day after the first start up to today. Nothing when no start
// is tagged.
struct RecordableDays {
    DayGrid<bool> reading;
    DayGrid<bool> dayType;
};
void FindRecordableDays(RecordableDays& days);
