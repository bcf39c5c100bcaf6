#pragma once
#include "analysis/prediction.h"

// Rewrites every Fahrenheit reading (above 40.0) of the store in Celsius, for good,
// then looks for the temperature shift of each complete cycle: fills ShiftDay and
// ShiftCount, which the caller has set to 0.
void DetectTemperatureShifts(PredictionResults& results);

// Luteal statistics and the ovulation window counted back from the expected end of the
// coming cycle. Only when ShiftCount > 0; needs MeanCycleLength.
void TemperatureOvulation(PredictionResults& results);

// The fertile phase: 3 days before to 1 day after the window, with the spread rounded.
void TemperatureFertilePhase(PredictionResults& results);

// What the method decided for one complete cycle, and why. The readings are in Celsius
// (a Fahrenheit reading converted as the method converts it) and 0 for a day without
// one; day n is n days after the start, day Length the next cycle's start. A cycle
// without a shift had too few readings, or no rise the method recognises: either no run
// of high days with enough excess, or a run already counted past three (high days that
// come between low ones count on) by the time the readings rose. A cycle that ends by
// day 10 is too short to be judged at all: its days 3 to 10 are not all its own.
enum class ShiftVerdict { Shift, TooFewReadings, NoRise, RunCountedPastThree, TooShort };
struct TemperatureCycleDetail {
    static constexpr int MostDays = 400;  // longer cycles show their first days only
    Int16 Cycle = 0;
    CalendarDate Start;
    Int16 Length = 0;
    double Reading[MostDays] = {};
    ShiftVerdict Verdict = ShiftVerdict::TooFewReadings;  // too few: a reading of days 3 to 10 is missing
    double BaselineMean = 0.0;    // of days 3 to 10, when all of them have a reading
    double ReferenceLevel = 0.0;  // the mean plus the margin: what the rise is measured against
    Int16 RecognisedDay = 0;      // the day on which the shift was recognised
    Int16 OvulationDay = 0;       // ShiftDay: three days before RecognisedDay
    // The rise: the first of the days counted high one after the other up to
    // RecognisedDay. The method's count may have begun before it, with high days
    // scattered among low ones that only emptied the excess: FirstCountedDay is the
    // first day of the count, EarlierHighDays how many of the three came before the rise.
    Int16 RiseDay = 0;
    Int16 FirstCountedDay = 0;
    Int16 EarlierHighDays = 0;
    // The days the method counted as high, up to the day it stopped looking.
    bool CountedHigh[MostDays] = {};
};

// Describes cycle 1..CycleCount of the store (after BuildCycleLengths) without changing
// it; false for a cycle that does not exist. Computes exactly what
// DetectTemperatureShifts computes for that cycle.
bool DescribeTemperatureCycle(Int16 cycle, TemperatureCycleDetail& detail);
// A reading in Celsius: above 40 it can only be Fahrenheit.
double InCelsius(double reading);
