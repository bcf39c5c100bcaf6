#pragma once
#include <cmath>

#include "core/store.h"

// A date the analysis computes; it may lie after the month window.
using CalendarDate = CalendarDay;

// Both methods widen a standard error by this factor to get their plus-minus spread.
constexpr double SpreadFactor = 1.64;

// Nearest whole number, halves away from zero (14.5 -> 15, -2.5 -> -3).
inline Int16 Round(double value) {
    // No count of days reaches past 16 bits; keep the cast defined all the same.
    if (std::isnan(value)) return 0;
    if (value >= 32767.0) return 32767;
    if (value <= -32768.0) return -32768;
    return static_cast<Int16>(std::lround(value));
}

// Everything one processing run computes, filled by the calendar method first and the
// temperature method after it.
struct PredictionResults {
    double MeanCycleLength = 0.0;
    double CycleSpread = 0.0;  // always a whole number
    Int16 ShortestCycle = 0;
    Int16 LongestCycle = 0;
    CalendarDate NextStart;
    CalendarDate CalendarOvulationFrom;
    CalendarDate CalendarOvulationTo;
    CalendarDate CalendarFertileFrom;
    CalendarDate CalendarFertileTo;

    // One entry per complete cycle, as many as the cycle list can hold.
    OneBased<Int16, MaxCycleStarts> ShiftDay;
    Int16 ShiftCount = 0;
    double LutealMean = 0.0;
    double LutealSpread = 0.0;
    CalendarDate TemperatureOvulationFrom;
    CalendarDate TemperatureOvulationTo;
    CalendarDate TemperatureFertileFrom;
    CalendarDate TemperatureFertileTo;
};
