#pragma once
#include <string>

#include "core/types.h"

// How the commands name one record of a day.

// "36.55 °C": two decimals, as the data file keeps the reading, and its unit as the
// calendar's status line tells it, the degree sign as the locale spells it.
std::string ReadingText(double value);
// "day type 3 (PMS)", the name as she gave it; without a name, "day type 3".
std::string DayTypeText(Int16 type);
