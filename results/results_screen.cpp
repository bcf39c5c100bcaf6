/*
 * Runs the prediction on the records in memory and lays the outcome out as a table under a
 * calendar month. ProcessData is the way in: it has RunPrediction fill a PredictionResults, then
 * shows either a short message or, through ShowResults, the table. The labels and both value
 * columns are written separately but share screen rows 22 to 25, so a row moved in one writer must
 * be moved in the others too.
 */
#include "results/results_screen.h"

#include "analysis/processing.h"
#include "calendar/month_grid.h"
#include "console/console.h"
#include "core/month_window.h"
#include "core/store.h"
#include "records/record_file.h"
#include "screens/screen_routines.h"

namespace {
constexpr int CalendarColumn = 40;
constexpr int TemperatureColumn = 63;

const char* const HeaderLine =
    "          Questions adressed          Calendar Method         Temperature Method";
const char* const RuleLine =
    "          ------------------          ---------------         ------------------";
const char* const RowLabels[] = {
    "Average length of menstrual cycle:",
    "Probable day of ovulation        :",
    "Probable beginning of next cycle :",
    "Pot. fertile phase of next cycle :",
};

void NotEnoughData() {
    // The text is written again on each pass until WaitForKeyWaiting reports a key.
    do {
        MoveCursor(4, 22);
        HighIntensity();
        WriteText("Not enough data has been entered to process!");
        MoveCursor(4, 23);
        WriteText("Press any key to continue.");
    } while (!WaitForKeyWaiting());
    NormalIntensity();
}

// Month/day, without leading zeros; the year is never shown.
void WriteDate(const CalendarDate& date) {
    WriteInteger(date.Month, 0);
    WriteChar('/');
    WriteInteger(date.Day, 0);
}

void WriteBetween(int column, int row, const CalendarDate& from, const CalendarDate& to) {
    MoveCursor(column, row);
    WriteText("btw ");
    WriteDate(from);
    WriteText(" & ");
    WriteDate(to);
}

void WriteLabels() {
    MoveCursor(1, 22);
    for (int i = 0; i < 4; ++i) {
        WriteText(RowLabels[i]);
        if (i < 3) WriteLineEnd();  // none after the last: the screen must not scroll
    }
}

void WriteCalendarColumn(const PredictionResults& results) {
    MoveCursor(CalendarColumn, 22);
    WriteReal(results.MeanCycleLength, 2, 2);
    WriteText(" days");
    // This dash fills the temperature column on the row of the mean length, for which that method
    // has no value.
    WriteText("                   -");
    WriteBetween(CalendarColumn, 23, results.CalendarOvulationFrom, results.CalendarOvulationTo);
    MoveCursor(CalendarColumn, 24);
    WriteDate(results.NextStart);
    WriteText(" +- ");
    // The spread is a double but is shown without decimals: 2.0 appears as 2.
    WriteInteger(static_cast<long>(results.CycleSpread), 0);
    WriteText(" days");
    WriteBetween(CalendarColumn, 25, results.CalendarFertileFrom, results.CalendarFertileTo);
}

void WriteTemperatureColumn(const PredictionResults& results) {
    WriteBetween(TemperatureColumn, 23, results.TemperatureOvulationFrom, results.TemperatureOvulationTo);
    WriteBetween(TemperatureColumn, 25, results.TemperatureFertileFrom, results.TemperatureFertileTo);
}
}  // namespace

void ShowResults(const PredictionResults& results) {
    ShowTitle();
    Int16 month, year;
    // Column 24 is the newest month of the window, the one that holds today.
    MonthOf(24, month, year);
    DrawCalendar(month, year, TagMode);
    WriteAt(1, 20, HeaderLine);
    MoveCursor(1, 21);
    WriteText(RuleLine);
    WriteLabels();
    // WriteAt left the intensity normal, so the rule and labels came out plain; the values are to
    // stand out.
    HighIntensity();
    WriteCalendarColumn(results);
    // Without a temperature shift the date ranges of that column stay blank.
    if (results.ShiftCount > 0) WriteTemperatureColumn(results);
    NormalIntensity();
    while (!WaitForKeyWaiting()) {
    }
}

void ProcessData() {
    PredictionResults results;
    // The methods rewrite Fahrenheit readings in Celsius: records that were saved before
    // count as saved after, so Q does not ask about a change the user never made. The
    // readings are all such a rewrite changes of what a save writes.
    bool saved = !RecordsUnsaved();
    const DayGrid<double> readings = Data.Temperature;
    bool enough = RunPrediction(results);
    // This comes before the test of enough, so it also holds for a run that ends in the message.
    // Records that were unsaved beforehand stay unsaved.
    if (saved && !(Data.Temperature == readings)) RecordsAgreeWithDisk();
    if (!enough) {
        NotEnoughData();
        return;
    }
    ShowResults(results);
}
