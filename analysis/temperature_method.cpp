#include "analysis/temperature_method.h"

#include <cmath>

#include "analysis/calendar_method.h"
#include "core/day_values.h"
#include "core/month_window.h"

namespace {
constexpr double BaselineMargin = 0.1;
constexpr double ExcessNeeded = 0.25;
constexpr int HighDaysNeeded = 3;
constexpr int FirstBaselineDay = 3;
constexpr int LastBaselineDay = 10;
constexpr int OvulationBeforeShift = 3;

// Walks forward one day at a time from a cycle's start. Days after the month window
// read as no reading, so a walk can never leave the grid. With celsius set, a reading
// still in Fahrenheit reads as Celsius, for a store that has not been converted.
struct DayCursor {
    Int16 Day;
    Int16 Column;
    bool celsius = false;

    void Advance() { StepOneDay(Day, Column); }
    double Reading() const {
        if (Column > WindowColumns) return 0.0;
        double value = Data.Temperature(Day, Column);
        return celsius ? InCelsius(value) : value;
    }
};

void ConvertFahrenheitReadings() {
    for (Int16 column = 1; column <= WindowColumns; ++column) {
        for (Int16 day = 1; day <= GridDays; ++day) {
            double& value = Data.Temperature(day, column);
            value = InCelsius(value);
        }
    }
}

// The rise that completed the shift: back from the day it was recognised over the days
// counted high one after the other. The count's high days before it were scattered.
void MarkRise(TemperatureCycleDetail& detail) {
    int day = detail.RecognisedDay;
    // Past the days a detail holds (a cycle of more than MostDays) no day is marked.
    if (day >= TemperatureCycleDetail::MostDays) day = detail.FirstCountedDay;
    while (day - 1 >= detail.FirstCountedDay && detail.CountedHigh[day - 1]) --day;
    detail.RiseDay = static_cast<Int16>(day);
    detail.EarlierHighDays = static_cast<Int16>(HighDaysNeeded - (detail.RecognisedDay - day + 1));
}

// Searches one cycle of the given length; returns the day of the estimated ovulation
// counted from the start, or 0 when the cycle shows no shift. What it decided and why
// goes into detail when one is given.
Int16 ShiftOfCycle(DayCursor start, Int16 length, TemperatureCycleDetail* detail) {
    // From day Length on, the walk over days 3 to 10 would read the next cycle: its start
    // mark would go into the mean as if it were a reading, and the days after it are
    // another cycle's.
    if (length <= LastBaselineDay) {
        if (detail != nullptr) detail->Verdict = ShiftVerdict::TooShort;
        return 0;
    }
    DayCursor cursor = start;
    for (int n = 0; n < FirstBaselineDay; ++n) cursor.Advance();
    const DayCursor firstSearchDay = cursor;

    double sum = 0.0;
    for (int n = FirstBaselineDay; n <= LastBaselineDay; ++n) {
        double reading = cursor.Reading();
        if (!HoldsEntry(reading)) {  // each cycle's window is judged by itself
            if (detail != nullptr) detail->Verdict = ShiftVerdict::TooFewReadings;
            return 0;
        }
        sum += reading;
        cursor.Advance();
    }
    const double baseline = sum / (LastBaselineDay - FirstBaselineDay + 1) + BaselineMargin;
    if (detail != nullptr) {
        detail->BaselineMean = baseline - BaselineMargin;
        detail->ReferenceLevel = baseline;
        detail->Verdict = ShiftVerdict::NoRise;
    }

    double excess = 0.0;
    int highRun = 0;
    int runStart = 0;
    cursor = firstSearchDay;
    // The next cycle's start day (n = length) is never searched.
    for (int n = FirstBaselineDay; n <= length - 1; ++n, cursor.Advance()) {
        double reading = cursor.Reading();
        excess += reading - baseline;
        if (excess < 0.0) {
            excess = 0.0;  // a low day that empties the excess leaves the run as it was
        } else if (reading < baseline) {
            highRun = 0;
        } else {
            if (highRun == 0) runStart = n;
            ++highRun;
            if (detail != nullptr && n < TemperatureCycleDetail::MostDays) detail->CountedHigh[n] = true;
            // A rise with excess enough, on a run that earlier high days took past three.
            if (detail != nullptr && highRun > HighDaysNeeded && excess >= ExcessNeeded)
                detail->Verdict = ShiftVerdict::RunCountedPastThree;
        }
        if (excess >= ExcessNeeded && highRun == HighDaysNeeded) {
            if (detail != nullptr) {
                detail->Verdict = ShiftVerdict::Shift;
                detail->FirstCountedDay = static_cast<Int16>(runStart);
                detail->RecognisedDay = static_cast<Int16>(n);
                MarkRise(*detail);
                detail->OvulationDay = static_cast<Int16>(n - OvulationBeforeShift);
            }
            return static_cast<Int16>(n - OvulationBeforeShift);
        }
    }
    return 0;
}

// The k-th StartDayMark begins cycle k; false when there is no such mark.
bool StartOfCycle(Int16 cycle, Int16& day, Int16& column) {
    Int16 seen = 0;
    for (column = 1; column <= WindowColumns; ++column)
        for (day = 1; day <= GridDays; ++day)
            if (IsStartMark(Data.Temperature(day, column)) && ++seen == cycle) return true;
    return false;
}
}  // namespace

double InCelsius(double reading) {
    return IsReading(reading) && reading > FahrenheitAbove ? (reading - 32) * 5 / 9 : reading;
}

bool DescribeTemperatureCycle(Int16 cycle, TemperatureCycleDetail& detail) {
    detail = TemperatureCycleDetail();
    if (cycle < 1 || cycle > Data.CycleCount) return false;
    Int16 day, column;
    if (!StartOfCycle(cycle, day, column)) return false;
    detail.Cycle = cycle;
    detail.Length = Data.CycleLength[cycle];
    detail.Start.Day = day;
    MonthOf(column, detail.Start.Month, detail.Start.Year);
    DayCursor cursor{day, column, true};
    for (int n = 0; n <= detail.Length && n < TemperatureCycleDetail::MostDays; ++n, cursor.Advance()) {
        double reading = cursor.Reading();
        detail.Reading[n] = IsReading(reading) ? reading : 0.0;
    }
    ShiftOfCycle({day, column, true}, detail.Length, &detail);
    return true;
}

void DetectTemperatureShifts(PredictionResults& results) {
    ConvertFahrenheitReadings();
    // The k-th StartDayMark begins cycle k; the last one begins the cycle in progress.
    Int16 cycle = 0;
    for (Int16 column = 1; column <= WindowColumns; ++column) {
        for (Int16 day = 1; day <= GridDays; ++day) {
            if (!IsStartMark(Data.Temperature(day, column))) continue;
            if (++cycle > Data.CycleCount) return;
            Int16 shift = ShiftOfCycle({day, column}, Data.CycleLength[cycle], nullptr);
            if (shift > 0) {
                results.ShiftDay[cycle] = shift;
                ++results.ShiftCount;
            }
        }
    }
}

void TemperatureOvulation(PredictionResults& results) {
    if (results.ShiftCount < 1) return;
    long sum = 0;
    for (Int16 k = 1; k <= Data.CycleCount; ++k)
        if (results.ShiftDay[k] > 0) sum += Data.CycleLength[k] - results.ShiftDay[k];
    results.LutealMean = static_cast<double>(sum) / results.ShiftCount;

    double deviation = 0.0;
    if (results.ShiftCount > 1) {
        double squares = 0.0;
        for (Int16 k = 1; k <= Data.CycleCount; ++k) {
            if (results.ShiftDay[k] <= 0) continue;
            double difference = results.LutealMean - (Data.CycleLength[k] - results.ShiftDay[k]);
            squares += difference * difference;
        }
        deviation = std::sqrt(squares / (results.ShiftCount - 1));
    }
    results.LutealSpread = deviation / std::sqrt(static_cast<double>(results.ShiftCount)) * SpreadFactor;

    double mean = results.MeanCycleLength;
    results.TemperatureOvulationFrom = DateAfterLastStart(mean - (results.LutealMean + results.LutealSpread));
    results.TemperatureOvulationTo = DateAfterLastStart(mean - (results.LutealMean - results.LutealSpread));
}

void TemperatureFertilePhase(PredictionResults& results) {
    if (results.ShiftCount < 1) return;
    Int16 spread = Round(results.LutealSpread);
    double mean = results.MeanCycleLength;
    results.TemperatureFertileFrom = DateAfterLastStart(mean - (results.LutealMean + spread) - 3);
    results.TemperatureFertileTo = DateAfterLastStart(mean - (results.LutealMean - spread) + 1);
}
