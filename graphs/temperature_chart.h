#pragma once
#include <string>

#include "analysis/temperature_method.h"

// The temperature chart of one complete cycle: its waking temperatures day by day, the
// reference level the temperature method measured the rise against, the rise and the
// day the shift was recognised, and the probable days of ovulation shaded.

// What one chart shows. Days are counted as the method counts them: day 0 is the start,
// day Length the next cycle's start.
struct ChartCycle {
    TemperatureCycleDetail Detail;
    Int16 CycleCount = 0;  // complete cycles of the window
    // The probable days of ovulation: the method's day of ovulation give or take its
    // luteal spread, rounded, inside the cycle; only where a shift was found.
    bool HaveWindow = false;
    Int16 WindowFrom = 0;
    Int16 WindowTo = 0;
};

// Cycle 1..CycleCount of the records in memory, whose cycle lengths are derived;
// lutealSpread is the temperature method's (PredictionResults::LutealSpread). False for a
// cycle that does not exist.
bool DescribeChartCycle(Int16 cycle, double lutealSpread, ChartCycle& chart);

// Where the chart's parts go on a screen whose largest x and y are given. Degrees are
// counted in hundredths.
struct ChartLayout {
    // The y axis stands at PlotLeft, the x axis at PlotBottom; the days and readings lie
    // between them and PlotRight and PlotTop.
    int PlotLeft = 0;
    int PlotTop = 0;
    int PlotRight = 0;
    int PlotBottom = 0;
    // The scale: from Low (at the x axis) to High (at PlotTop), labelled every Step; it
    // holds every reading and the reference level, a little inside its ends, and spans
    // half a degree at least, so that a calm cycle does not look like a steep one. Only
    // body temperatures count: a number that is none is left off the chart.
    int Low = 0;
    int High = 0;
    int Step = 10;
    Int16 Length = 1;  // the last day on the x axis
    int DayStep = 1;   // a day's number every DayStep days from day 0
    int DateStep = 7;  // its date every DateStep days; 0: the start's date alone
    // On a pixel display: the top of each line of text, the title's size, and how much
    // larger than drawn the texts show where the picture is shown smaller (they keep
    // their size), so that they are laid out as wide and as high as they will show.
    double TextZoom = 1.0;
    int TitleSize = 8;
    int TitleY = 0;
    int VerdictY = 0;
    int DayRowY = 0;
    int DateRowY = 0;
    int LegendY = 0;
    int KeysY = 0;
    // On a display that shows its texts as characters the chart stands on its cells: the
    // y axis in AxisColumn with the degrees before it, the days from FirstColumn to
    // LastColumn, the readings on the rows from TopRow down to the row above AxisRow.
    bool OnCells = false;
    int AxisColumn = 0;
    int FirstColumn = 0;
    int LastColumn = 0;
    int TopRow = 0;
    int AxisRow = 0;
};

// Without keys, the rows of the keys are left out.
ChartLayout ComputeChartLayout(const ChartCycle& chart, int maxX, int maxY, bool withKeys = true);
// The same chart on the character cells of the open graphics screen, when its display
// shows texts as characters; otherwise ComputeChartLayout.
ChartLayout ComputeCharacterChartLayout(const ChartCycle& chart, int maxX, int maxY, bool withKeys = true);

// Pixels of a day and of a temperature in hundredths; on cells the column and the row.
int DayX(const ChartLayout& layout, int day);
int DegreeY(const ChartLayout& layout, int hundredths);
int DayColumn(const ChartLayout& layout, int day);
int DegreeRow(const ChartLayout& layout, int hundredths);
// A reading in hundredths of a degree, as the chart places it.
int Hundredths(double degrees);

// The chart's lines of text: its title, what the method found, and "36.5" for a label.
// The rise the verdict names is the run of high days that completed the shift.
std::string ChartTitle(const ChartCycle& chart);
std::string ChartVerdict(const ChartCycle& chart);
// Under the verdict: the scattered high days that went into the count before the rise;
// empty where there were none.
std::string ChartNote(const ChartCycle& chart);
std::string DegreeLabel(int hundredths);

// Draws the chart on the open graphics screen; with keys, the keys that step through the
// cycles are written at the bottom.
void DrawTemperatureChart(const ChartCycle& chart, bool withKeys);

// Shows the chart of cycle 1..CycleCount on the graphics screen: Left or PgUp shows the
// one before, Right or PgDn the one after, Home the first and End the last; any other key
// ends it and is taken. False when no display could be opened.
bool BrowseTemperatureCharts(Int16 cycle, double lutealSpread);
