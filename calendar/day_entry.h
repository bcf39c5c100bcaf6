#pragma once
#include "core/types.h"

// The record of one day while the calendar is edited in TemperatureMode or DayTypeMode:
// a status display for the cursor day, an entry on Enter, and the one-line field editors
// those entries use. The field editors write straight into the store's cell and keep
// asking until the input is acceptable; an entry cannot be abandoned.

// Row 22 from column 3: the reading of the day, or that it is missing.
void ShowTemperature(Int16 day, Int16 month, Int16 year);
// Row 22: prompt and field; the day's cell is repainted with the outcome.
void EnterTemperature(Int16 day, Int16 month, Int16 year);
// Accepts 34.5 <= value < 40.5 (Celsius) or 94.5 <= value < 104.5 (Fahrenheit) as typed;
// an empty field leaves ReadingDue. At most maximumLength characters.
void ReadTemperature(double& value, int column, int row, int maximumLength);

// Row 21 from column 35: the day's type and its description, when it has one.
void ShowDayType(Int16 day, Int16 month, Int16 year);
// Row 21 from column 35: prompt and field; the day's cell is repainted with the outcome.
void EnterDayType(Int16 day, Int16 month, Int16 year);
// Accepts the types 1..5; an empty field leaves TypeDue.
void ReadDayType(Int16& value, int column, int row, int maximumLength);

// The legend of the five day types with their colours, rows 21 to 23.
void ShowDescriptions();
