#include "graphs/temperature_chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "analysis/prediction.h"
#include "console/graphics/graphics.h"
#include "core/dates.h"
#include "core/store.h"
#include "graphs/temperature_chart_parts.h"

using namespace temperature_chart;

namespace temperature_chart {
int ShownWidth(const ChartLayout& layout, const std::string& text, int size) {
    return static_cast<int>(std::ceil(TextWidth(SmallFont, size, text) * layout.TextZoom));
}

std::vector<std::string> WrapWords(const std::string& text, const ChartLayout& layout, int width) {
    std::vector<std::string> lines;
    std::string line;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        std::string word = text.substr(at, end - at);
        std::string longer = line.empty() ? word : line + " " + word;
        if (!line.empty() && ShownWidth(layout, longer, TextSize) > width) {
            lines.push_back(line);
            line = word;
        } else {
            line = longer;
        }
        at = end + 1;
    }
    if (!line.empty() || lines.empty()) lines.push_back(line);
    return lines;
}

std::vector<LegendEntry> Legend(const ChartCycle& chart, bool onCells) {
    std::vector<LegendEntry> entries;
    entries.push_back({Swatch::Dot, ReadingColour, onCells ? "Celsius" : "waking temperature, Celsius"});
    if (HaveReference(chart))
        entries.push_back(
            {Swatch::Across, ReferenceColour, "reference " + DegreeLabel(Hundredths(chart.Detail.ReferenceLevel))});
    if (chart.Detail.Verdict == ShiftVerdict::Shift) {
        entries.push_back({Swatch::Upright, RiseColour, "rise"});
        entries.push_back({Swatch::Upright, ShiftColour, "shift"});
    }
    if (chart.HaveWindow) {
        std::string days = chart.WindowFrom == chart.WindowTo
                               ? "day " + std::to_string(chart.WindowFrom)
                               : "days " + std::to_string(chart.WindowFrom) + "-" + std::to_string(chart.WindowTo);
        entries.push_back({Swatch::Block, WindowColour, "ovulation " + days});
    }
    // Last, so that the other entries keep their places.
    bool anyHigh = false;
    for (int day = 0; day <= LastDay(chart); ++day) anyHigh = anyHigh || CountedHigh(chart, day);
    if (anyHigh) entries.push_back({Swatch::Dot, HighColour, "high"});
    return entries;
}

std::vector<Placed> PlaceLegend(const std::vector<LegendEntry>& entries, const ChartLayout& layout, int top, int maxX) {
    std::vector<Placed> places;
    int x = 10, y = top;
    for (const LegendEntry& entry : entries) {
        int width = 18 + ShownWidth(layout, entry.text, TextSize);
        if (x > 10 && x + width > maxX - 4) {
            x = 10;
            y += TextLinePitch(SmallFont, TextSize) + 4;
        }
        places.push_back({x, y});
        x += width + 18;
    }
    return places;
}
}  // namespace temperature_chart

namespace {
constexpr int TitleSize = 8;      // twice that, on a pixel display
constexpr int LeastSpan = 50;     // hundredths of a degree
constexpr int ScaleMargin = 5;    // hundredths between the outermost reading and the scale's end
constexpr int DayMargin = 10;     // pixels between the y axis and day 0, and after the last day
constexpr int DefaultLow = 3600;  // a cycle without readings
constexpr int DefaultHigh = 3700;

int FloorTo(int value, int step) { return static_cast<int>(std::floor(static_cast<double>(value) / step)) * step; }

constexpr int ScaleSteps[] = {10, 20, 50, 100, 200, 500};
constexpr int DaySteps[] = {1, 2, 5, 10, 20, 50};
constexpr int DateSteps[] = {7, 14, 21, 28, 56};

void SetScale(const ChartCycle& chart, ChartLayout& layout) {
    int low = 0, high = 0;
    bool any = false;
    auto take = [&](int value) {
        low = any ? std::min(low, value) : value;
        high = any ? std::max(high, value) : value;
        any = true;
    };
    for (int day = 0; day <= LastDay(chart); ++day)
        if (HasReading(chart, day)) take(Hundredths(chart.Detail.Reading[day]));
    if (HaveReference(chart)) take(Hundredths(chart.Detail.ReferenceLevel));
    if (!any) {
        layout.Low = DefaultLow;
        layout.High = DefaultHigh;
        return;
    }
    layout.Low = FloorTo(low - ScaleMargin, 10);
    layout.High = CeilTo(high + ScaleMargin, 10);
    int missing = LeastSpan - (layout.High - layout.Low);
    if (missing > 0) {
        int below = FloorTo(missing / 2, 10);
        layout.Low -= below;
        layout.High += missing - below;
    }
}

// How far apart a text of this many characters must stand from the next one, in the
// units the layout counts in: cells, or canvas pixels with a blank's width between, where
// a picture shown smaller keeps its texts' size.
int TextSpan(const ChartLayout& layout, int characters) {
    if (layout.OnCells) return characters + 1;
    return static_cast<int>(std::ceil((characters + 1) * FontMetrics(SmallFont, TextSize).advance * layout.TextZoom));
}

int DayPosition(const ChartLayout& layout, int day) {
    return layout.OnCells ? DayColumn(layout, day) : DayX(layout, day);
}

// The first step of the list at which every label, as wide as the widest one, keeps its
// distance from the next; the last step when none does.
template <size_t N>
int LabelStep(const ChartLayout& layout, const int (&steps)[N], int characters) {
    for (int step : steps) {
        bool fits = true;
        for (int day = 0; day + step <= layout.Length && fits; day += step)
            fits = DayPosition(layout, day + step) - DayPosition(layout, day) >= TextSpan(layout, characters);
        if (fits) return step;
    }
    return 0;
}

void SetLabelSteps(ChartLayout& layout) {
    layout.DayStep = std::max(LabelStep(layout, DaySteps, static_cast<int>(std::to_string(layout.Length).size())), 1);
    layout.DateStep = LabelStep(layout, DateSteps, 6);  // "30 Sep"
    // A row of labels every step of degrees, or every larger one where they would crowd.
    int least = layout.OnCells ? 1 : TextLinePitch(SmallFont, TextSize);
    layout.Step = ScaleSteps[std::size(ScaleSteps) - 1];
    for (int step : ScaleSteps) {
        bool fits = true;
        int last = -(1 << 20);
        for (int value = CeilTo(layout.Low, step); value <= layout.High && fits; value += step) {
            int at = layout.OnCells ? DegreeRow(layout, value) : DegreeY(layout, value);
            fits = std::abs(at - last) >= least;
            last = at;
        }
        if (fits) {
            layout.Step = step;
            break;
        }
    }
}
}  // namespace

int Hundredths(double degrees) { return static_cast<int>(std::lround(degrees * 100.0)); }

std::string DegreeLabel(int hundredths) {
    char text[16];
    if (hundredths % 10 == 0)
        std::snprintf(text, sizeof text, "%d.%d", hundredths / 100, hundredths / 10 % 10);
    else
        std::snprintf(text, sizeof text, "%d.%02d", hundredths / 100, hundredths % 100);
    return text;
}

bool DescribeChartCycle(Int16 cycle, double lutealSpread, ChartCycle& chart) {
    chart = ChartCycle();
    if (!DescribeTemperatureCycle(cycle, chart.Detail)) return false;
    chart.CycleCount = Data.CycleCount;
    if (chart.Detail.Verdict == ShiftVerdict::Shift) {
        int spread = std::max<int>(Round(lutealSpread), 0);
        chart.HaveWindow = true;
        chart.WindowFrom = static_cast<Int16>(std::max(chart.Detail.OvulationDay - spread, 0));
        chart.WindowTo = static_cast<Int16>(std::min(chart.Detail.OvulationDay + spread, LastDay(chart)));
    }
    return true;
}

ChartLayout ComputeChartLayout(const ChartCycle& chart, int maxX, int maxY, bool withKeys) {
    ChartLayout layout;
    layout.Length = static_cast<Int16>(LastDay(chart));
    GlyphMetrics metrics = FontMetrics(SmallFont, TextSize);
    layout.TextZoom = std::max(1.0, static_cast<double>(TextLinePitch(SmallFont, TextSize)) / (metrics.capHeight + 2));
    int pitch = TextLinePitch(SmallFont, TextSize);
    int width = maxX - 20;
    // From the top: the title, large where it fits, and the verdict in as many lines as it needs.
    layout.TitleSize = ShownWidth(layout, ChartTitle(chart), TitleSize) <= width ? TitleSize : TextSize;
    layout.TitleY = 6;
    int titleHeight = static_cast<int>(std::ceil(FontMetrics(SmallFont, layout.TitleSize).capHeight * layout.TextZoom));
    layout.VerdictY = layout.TitleY + titleHeight + 6;
    int verdictLines = static_cast<int>(WrapWords(ChartVerdict(chart), layout, width).size());
    if (!ChartNote(chart).empty()) verdictLines += static_cast<int>(WrapWords(ChartNote(chart), layout, width).size());
    layout.PlotTop = layout.VerdictY + verdictLines * pitch + 8;
    // From the bottom: the keys, the legend, then the dates and the days under the x axis.
    int bottom = maxY - 4;
    int keyLines = withKeys ? static_cast<int>(WrapWords(KeysText, layout, width).size()) : 0;
    layout.KeysY = bottom - keyLines * pitch;
    std::vector<LegendEntry> legend = Legend(chart, false);
    int legendLines = 1;
    std::vector<Placed> places = PlaceLegend(legend, layout, 0, maxX);
    if (!places.empty()) legendLines += places.back().y / (pitch + 4);
    layout.LegendY = layout.KeysY - 6 - legendLines * (pitch + 4);
    layout.DateRowY = layout.LegendY - 8 - pitch;
    layout.DayRowY = layout.DateRowY - pitch - 2;
    // The lowest degree stands on the x axis, half of it below: the days keep clear of it.
    int below = static_cast<int>(std::ceil(metrics.capHeight * layout.TextZoom)) - metrics.capHeight / 2;
    layout.PlotBottom = std::max(layout.DayRowY - below - 2, layout.PlotTop + 10);
    layout.PlotLeft = std::max(44, 4 + ShownWidth(layout, "36.55", TextSize));
    layout.PlotRight = maxX - 12;
    SetScale(chart, layout);
    SetLabelSteps(layout);
    return layout;
}

ChartLayout ComputeCharacterChartLayout(const ChartCycle& chart, int maxX, int maxY, bool withKeys) {
    ChartLayout layout = ComputeChartLayout(chart, maxX, maxY, withKeys);
    int columns = CharacterColumns(), rows = CharacterRows();
    if (columns < 8 || rows < 3) return layout;
    layout.OnCells = true;
    // The degrees' labels ("36.5") before the y axis; the last column stays free, as the
    // last row's last cell cannot be written without scrolling.
    layout.AxisColumn = 4;
    layout.FirstColumn = layout.AxisColumn + 1;
    layout.LastColumn = std::max(columns - 2, layout.FirstColumn);
    // The title and the verdict above; the days, their dates, the legend and the keys below.
    layout.TopRow = ChartNote(chart).empty() ? 2 : 3;  // the note on a row of its own
    layout.AxisRow = std::max(rows - 5, layout.TopRow + 1);
    layout.PlotLeft = CellLeft(layout.AxisColumn);
    layout.PlotRight = CellRight(layout.LastColumn);
    layout.PlotTop = CellTop(layout.TopRow);
    layout.PlotBottom = CellTop(layout.AxisRow);
    SetLabelSteps(layout);
    return layout;
}

int DayX(const ChartLayout& layout, int day) {
    if (layout.OnCells) return CellLeft(DayColumn(layout, day));
    int width = layout.PlotRight - layout.PlotLeft - 2 * DayMargin;
    return layout.PlotLeft + DayMargin +
           static_cast<int>(std::lround(static_cast<double>(day) * width / layout.Length));
}

int DegreeY(const ChartLayout& layout, int hundredths) {
    if (layout.OnCells) return CellTop(DegreeRow(layout, hundredths));
    double share = static_cast<double>(layout.High - hundredths) / (layout.High - layout.Low);
    return layout.PlotTop + static_cast<int>(std::lround(share * (layout.PlotBottom - layout.PlotTop)));
}

int DayColumn(const ChartLayout& layout, int day) {
    int width = layout.LastColumn - layout.FirstColumn;
    return layout.FirstColumn + static_cast<int>((2L * day * width + layout.Length) / (2L * layout.Length));
}

// Row r of the plot holds the readings from its upper border down to, not including, its
// lower one; the scale's highest value stands in the top row, its lowest in the bottom one.
int DegreeRow(const ChartLayout& layout, int hundredths) {
    int rows = std::max(layout.AxisRow - layout.TopRow, 1);
    int span = std::max(layout.High - layout.Low, 1);
    int row = static_cast<int>(std::floor(static_cast<double>(layout.High - hundredths) * rows / span));
    return layout.TopRow + std::clamp(row, 0, rows - 1);
}

std::string ChartTitle(const ChartCycle& chart) {
    const TemperatureCycleDetail& d = chart.Detail;
    // A cycle runs from its start to the next one: both dates, so that the chart can be
    // found again on the calendar from either end; short months keep it on one line in the
    // large title font.
    CalendarDay next = AddDays(d.Start, d.Length);
    return "Cycle " + std::to_string(d.Cycle) + " of " + std::to_string(chart.CycleCount) + ": " + ShortDate(d.Start) +
           " " + std::to_string(d.Start.Year) + " to " + ShortDate(next) + " " + std::to_string(next.Year) + ", " +
           std::to_string(d.Length) + " days";
}

std::string ChartNote(const ChartCycle& chart) {
    const TemperatureCycleDetail& d = chart.Detail;
    if (d.Verdict != ShiftVerdict::Shift || d.EarlierHighDays < 1) return "";
    std::vector<int> days;
    for (int day = d.FirstCountedDay; day < d.RiseDay; ++day)
        if (CountedHigh(chart, day)) days.push_back(day);
    std::string list = days.size() == 1 ? "day " : "days ";
    for (size_t i = 0; i < days.size(); ++i) {
        if (i > 0) list += i + 1 == days.size() ? " and " : ", ";
        list += std::to_string(days[i]);
    }
    return "Scattered high days before the rise went into the count of three: " + list;
}

std::string ChartVerdict(const ChartCycle& chart) {
    const TemperatureCycleDetail& d = chart.Detail;
    switch (d.Verdict) {
        case ShiftVerdict::Shift:
            return "Rise on day " + std::to_string(d.RiseDay) + ", shift recognised on day " +
                   std::to_string(d.RecognisedDay) + ", ovulation about day " + std::to_string(d.OvulationDay) + " (" +
                   ShortDate(AddDays(d.Start, d.OvulationDay)) + ")";
        case ShiftVerdict::TooFewReadings:
            return "No temperature shift found: too few readings (each of days 3 to 10 needs one)";
        case ShiftVerdict::NoRise:
            return "No temperature shift found: no rise above the reference level";
        case ShiftVerdict::RunCountedPastThree:
            return "No temperature shift found: scattered high days took the count past three";
        case ShiftVerdict::TooShort:
            return "No temperature shift found: the method needs a cycle of at least 11 days";
    }
    return "";
}
