#pragma once
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "console/graphics/graphics.h"
#include "graphs/temperature_chart.h"

// What the temperature chart's layout and its drawing share: the sizes and colours of
// its parts, its legend, and the text of its keys.
namespace temperature_chart {

constexpr int TextSize = 4;  // the Small font's 7 pixels high, as the day-type graph's
constexpr int DotRadius = 3;

// The chart's colours, chosen apart from each other on black and in every terminal's 16.
constexpr int AxisColour = 15;       // white
constexpr int LabelColour = 7;       // light grey
constexpr int GridColour = 8;        // dark grey
constexpr int ReadingColour = 11;    // light cyan
constexpr int HighColour = 10;       // light green: a reading the method counted as high
constexpr int JoinColour = 3;        // cyan
constexpr int ReferenceColour = 12;  // light red
constexpr int RiseColour = 14;       // yellow
constexpr int ShiftColour = 13;      // light magenta
constexpr int WindowColour = 1;      // blue
constexpr int VerdictColour = 14;

inline int CeilTo(int value, int step) { return static_cast<int>(std::ceil(static_cast<double>(value) / step)) * step; }

// In Celsius, what the calendar takes as a reading: its nearest whole degree 35 to 40. A
// data file or an import may carry other numbers; the chart neither draws them nor
// stretches its scale to them, or one stray value would flatten every real reading.
inline bool IsBodyTemperature(double celsius) {
    long whole = std::lround(celsius);
    return whole >= 35 && whole <= 40;
}

inline bool HasReading(const ChartCycle& chart, int day) {
    return day >= 0 && day < TemperatureCycleDetail::MostDays && IsBodyTemperature(chart.Detail.Reading[day]);
}

inline bool CountedHigh(const ChartCycle& chart, int day) {
    return day >= 0 && day < TemperatureCycleDetail::MostDays && chart.Detail.CountedHigh[day];
}

inline bool HaveReference(const ChartCycle& chart) {
    ShiftVerdict verdict = chart.Detail.Verdict;
    return verdict != ShiftVerdict::TooFewReadings && verdict != ShiftVerdict::TooShort &&
           IsBodyTemperature(chart.Detail.ReferenceLevel);
}

// Days on the chart: the cycle's, and day Length, the next start, where a reading never is.
inline int LastDay(const ChartCycle& chart) {
    return std::clamp<int>(chart.Detail.Length, 1, TemperatureCycleDetail::MostDays - 1);
}

inline int CellLeft(int column) { return CharacterX(column); }
inline int CellRight(int column) { return CharacterX(column + 1) - 1; }
inline int CellTop(int row) { return CharacterY(row); }
inline int CellBottom(int row) { return CharacterY(row + 1) - 1; }

// A text's width on a pixel display, as it shows.
int ShownWidth(const ChartLayout& layout, const std::string& text, int size);
// The text in lines no wider than width as they show, broken at blanks.
std::vector<std::string> WrapWords(const std::string& text, const ChartLayout& layout, int width);

// One entry of the legend: its mark, then its words.
enum class Swatch { Dot, Across, Upright, Block };
struct LegendEntry {
    Swatch swatch;
    int colour;
    std::string text;
};

// On cells the words are fewer: the legend keeps to one row of 80 columns.
std::vector<LegendEntry> Legend(const ChartCycle& chart, bool onCells);

// Where the legend's entries go on a pixel display: one after the other, and on the
// next line where the next would reach past the right edge.
struct Placed {
    int x, y;
};
std::vector<Placed> PlaceLegend(const std::vector<LegendEntry>& entries, const ChartLayout& layout, int top, int maxX);

constexpr const char* KeysText = "Left/Right: cycle before/after   Home/End: first/last   other keys: leave";

}  // namespace temperature_chart
