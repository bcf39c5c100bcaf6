#include "graphs/temperature_chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "analysis/prediction.h"
#include "console/console.h"
#include "console/graphics/canvas.h"
#include "console/graphics/graphics.h"
#include "core/dates.h"
#include "core/store.h"

namespace {
constexpr int TextSize = 4;   // the Small font's 7 pixels high, as the day-type graph's
constexpr int TitleSize = 8;  // twice that, on a pixel display
constexpr int LeastSpan = 50;  // hundredths of a degree
constexpr int ScaleMargin = 5;  // hundredths between the outermost reading and the scale's end
constexpr int DayMargin = 10;  // pixels between the y axis and day 0, and after the last day
constexpr int DotRadius = 3;
constexpr int DefaultLow = 3600;  // a cycle without readings
constexpr int DefaultHigh = 3700;

// The chart's colours, chosen apart from each other on black and in every terminal's 16.
constexpr int AxisColour = 15;       // white
constexpr int LabelColour = 7;       // light grey
constexpr int GridColour = 8;        // dark grey
constexpr int ReadingColour = 11;    // light cyan
constexpr int JoinColour = 3;        // cyan
constexpr int ReferenceColour = 12;  // light red
constexpr int RiseColour = 14;       // yellow
constexpr int ShiftColour = 13;      // light magenta
constexpr int WindowColour = 1;      // blue
constexpr int VerdictColour = 14;

constexpr int ScaleSteps[] = {10, 20, 50, 100, 200, 500};
constexpr int DaySteps[] = {1, 2, 5, 10, 20, 50};
constexpr int DateSteps[] = {7, 14, 21, 28, 56};

int FloorTo(int value, int step) { return static_cast<int>(std::floor(static_cast<double>(value) / step)) * step; }
int CeilTo(int value, int step) { return static_cast<int>(std::ceil(static_cast<double>(value) / step)) * step; }

bool HasReading(const ChartCycle& chart, int day) {
    return day >= 0 && day < TemperatureCycleDetail::MostDays && chart.Detail.Reading[day] > 0.0;
}

bool HaveReference(const ChartCycle& chart) { return chart.Detail.Verdict != ShiftVerdict::TooFewReadings; }

// Days on the chart: the cycle's, and day Length, the next start, where a reading never is.
int LastDay(const ChartCycle& chart) {
    return std::clamp<int>(chart.Detail.Length, 1, TemperatureCycleDetail::MostDays - 1);
}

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

// A text's width on a pixel display, as it shows.
int ShownWidth(const ChartLayout& layout, const std::string& text, int size) {
    return static_cast<int>(std::ceil(TextWidth(SmallFont, size, text) * layout.TextZoom));
}

// The text in lines no wider than width as they show, broken at blanks.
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

int CellLeft(int column) { return CharacterX(column); }
int CellRight(int column) { return CharacterX(column + 1) - 1; }
int CellTop(int row) { return CharacterY(row); }
int CellBottom(int row) { return CharacterY(row + 1) - 1; }

void FillCell(int column, int row, int colour) {
    SetFillStyle(colour);
    FillBar(CellLeft(column), CellTop(row), CellRight(column), CellBottom(row));
}

// The cells of the curve on a display of characters: each reading one cell, and the
// cells between two readings of neighbouring days, so that the curve runs unbroken from
// one to the next. Lines drawn across the plot leave these cells to the curve.
struct CurveCells {
    int columns = 0;
    std::vector<int> colour;  // -1: none
    int& At(int column, int row) { return colour[static_cast<size_t>(row) * columns + column]; }
    bool Taken(int column, int row) { return At(column, row) >= 0; }
};

CurveCells ComputeCurveCells(const ChartCycle& chart, const ChartLayout& layout) {
    CurveCells curve;
    curve.columns = std::max(CharacterColumns(), 1);
    curve.colour.assign(static_cast<size_t>(curve.columns) * std::max(CharacterRows(), 1), -1);
    auto inside = [&](int column, int row) {
        return column >= 0 && column < curve.columns && row >= 0 && row < CharacterRows();
    };
    for (int day = 0; day < LastDay(chart); ++day) {
        if (!HasReading(chart, day) || !HasReading(chart, day + 1)) continue;
        // The cells of a straight line from one reading's cell to the next one's.
        int c1 = DayColumn(layout, day), r1 = DegreeRow(layout, Hundredths(chart.Detail.Reading[day]));
        int c2 = DayColumn(layout, day + 1), r2 = DegreeRow(layout, Hundredths(chart.Detail.Reading[day + 1]));
        WalkLine(c1, r1, c2, r2, [&](int c, int r) {
            if (inside(c, r)) curve.At(c, r) = JoinColour;
        });
    }
    for (int day = 0; day <= LastDay(chart); ++day) {
        if (!HasReading(chart, day)) continue;
        int column = DayColumn(layout, day), row = DegreeRow(layout, Hundredths(chart.Detail.Reading[day]));
        if (inside(column, row)) curve.At(column, row) = ReadingColour;
    }
    return curve;
}

// A line across the plot on cells, in pieces that leave out the curve's cells.
void DrawRowAcross(CurveCells& curve, int row, int fromColumn, int toColumn) {
    for (int column = fromColumn; column <= toColumn;) {
        if (curve.Taken(column, row)) {
            ++column;
            continue;
        }
        int end = column;
        while (end + 1 <= toColumn && !curve.Taken(end + 1, row)) ++end;
        DrawLine(CellLeft(column), CellTop(row), CellRight(end), CellTop(row));
        column = end + 1;
    }
}

void DrawColumnDown(CurveCells& curve, int column, int fromRow, int toRow) {
    for (int row = fromRow; row <= toRow;) {
        if (curve.Taken(column, row)) {
            ++row;
            continue;
        }
        int end = row;
        while (end + 1 <= toRow && !curve.Taken(column, end + 1)) ++end;
        DrawLine(CellLeft(column), CellTop(row), CellLeft(column), CellBottom(end));
        row = end + 1;
    }
}

// One entry of the legend: its mark, then its words.
enum class Swatch { Dot, Across, Upright, Block };
struct LegendEntry {
    Swatch swatch;
    int colour;
    std::string text;
};

// On cells the words are fewer: the legend keeps to one row of 80 columns.
std::vector<LegendEntry> Legend(const ChartCycle& chart, bool onCells) {
    std::vector<LegendEntry> entries;
    entries.push_back({Swatch::Dot, ReadingColour, onCells ? "Celsius" : "waking temperature, Celsius"});
    if (HaveReference(chart))
        entries.push_back({Swatch::Across, ReferenceColour, "reference " + DegreeLabel(Hundredths(chart.Detail.ReferenceLevel))});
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
    return entries;
}

constexpr const char* KeysText = "Left/Right: cycle before/after   Home/End: first/last   other keys: leave";

void DrawCellLegend(const std::vector<LegendEntry>& entries, int row) {
    int column = 0;
    for (const LegendEntry& entry : entries) {
        SetDrawColour(entry.colour);
        switch (entry.swatch) {
            case Swatch::Dot:
            case Swatch::Block:
                FillCell(column, row, entry.colour);
                break;
            case Swatch::Across: DrawLine(CellLeft(column), CellTop(row), CellRight(column), CellTop(row)); break;
            case Swatch::Upright:
                DrawLine(CellLeft(column), CellTop(row), CellLeft(column), CellBottom(row));
                break;
        }
        SetDrawColour(LabelColour);
        WriteGraphicsTextAt(CellLeft(column + 2), CellTop(row), entry.text);
        column += 2 + static_cast<int>(entry.text.size()) + 2;
    }
}

// Where the legend's entries go on a pixel display: one after the other, and on the
// next line where the next would reach past the right edge.
struct Placed {
    int x, y;
};
std::vector<Placed> PlaceLegend(const std::vector<LegendEntry>& entries, const ChartLayout& layout, int top,
                                int maxX) {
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

void DrawPixelLegend(const std::vector<LegendEntry>& entries, const ChartLayout& layout) {
    std::vector<Placed> places = PlaceLegend(entries, layout, layout.LegendY, LargestX());
    for (size_t i = 0; i < entries.size(); ++i) {
        const LegendEntry& entry = entries[i];
        int x = places[i].x, y = places[i].y;
        int middle = y + 3;
        SetDrawColour(entry.colour);
        SetFillStyle(entry.colour);
        switch (entry.swatch) {
            case Swatch::Dot: FillDisc(x + 6, middle, DotRadius); break;
            case Swatch::Across: DrawLine(x, middle, x + 12, middle); break;
            case Swatch::Upright: DrawLine(x + 6, y - 2, x + 6, y + 8); break;
            case Swatch::Block: FillBar(x, y - 1, x + 12, y + 7); break;
        }
        SetDrawColour(LabelColour);
        WriteGraphicsTextAt(x + 18, y, entry.text);
    }
}

void DrawOnCells(const ChartCycle& chart, const ChartLayout& layout, bool withKeys) {
    const TemperatureCycleDetail& d = chart.Detail;
    int bottomPlotRow = layout.AxisRow - 1;
    if (chart.HaveWindow)
        for (int column = DayColumn(layout, chart.WindowFrom); column <= DayColumn(layout, chart.WindowTo); ++column)
            for (int row = layout.TopRow; row <= bottomPlotRow; ++row) FillCell(column, row, WindowColour);
    CurveCells curve = ComputeCurveCells(chart, layout);
    for (int row = 0; row < CharacterRows(); ++row)
        for (int column = 0; column < curve.columns; ++column)
            if (curve.Taken(column, row)) FillCell(column, row, curve.At(column, row));
    SetDrawColour(AxisColour);
    DrawLine(CellLeft(layout.AxisColumn), CellTop(layout.TopRow), CellLeft(layout.AxisColumn), CellTop(layout.AxisRow));
    DrawLine(CellLeft(layout.AxisColumn), CellTop(layout.AxisRow), CellRight(layout.LastColumn), CellTop(layout.AxisRow));
    if (HaveReference(chart)) {
        SetDrawColour(ReferenceColour);
        DrawRowAcross(curve, DegreeRow(layout, Hundredths(d.ReferenceLevel)), layout.FirstColumn, layout.LastColumn);
    }
    if (d.Verdict == ShiftVerdict::Shift) {
        SetDrawColour(RiseColour);
        DrawColumnDown(curve, DayColumn(layout, d.RiseDay), layout.TopRow, bottomPlotRow);
        SetDrawColour(ShiftColour);
        DrawColumnDown(curve, DayColumn(layout, d.RecognisedDay), layout.TopRow, bottomPlotRow);
    }
    SetDrawColour(AxisColour);
    WriteGraphicsTextAt(CellLeft(0), CellTop(0), ChartTitle(chart));
    SetDrawColour(VerdictColour);
    WriteGraphicsTextAt(CellLeft(0), CellTop(1), ChartVerdict(chart));
    SetDrawColour(LabelColour);
    for (int value = CeilTo(layout.Low, layout.Step); value <= layout.High; value += layout.Step) {
        std::string label = DegreeLabel(value);
        WriteGraphicsTextAt(CellLeft(std::max(layout.AxisColumn - static_cast<int>(label.size()), 0)),
                            CellTop(DegreeRow(layout, value)), label);
    }
    WriteGraphicsTextAt(CellLeft(0), CellTop(layout.AxisRow + 1), "day");
    for (int day = 0; day <= layout.Length; day += layout.DayStep)
        WriteGraphicsTextAt(CellLeft(DayColumn(layout, day)), CellTop(layout.AxisRow + 1), std::to_string(day));
    WriteGraphicsTextAt(CellLeft(0), CellTop(layout.AxisRow + 2), "date");
    int dateStep = layout.DateStep > 0 ? layout.DateStep : layout.Length + 1;
    for (int day = 0; day <= layout.Length; day += dateStep)
        WriteGraphicsTextAt(CellLeft(DayColumn(layout, day)), CellTop(layout.AxisRow + 2),
                            ShortDate(AddDays(d.Start, day)));
    DrawCellLegend(Legend(chart, true), layout.AxisRow + 3);
    if (withKeys) {
        SetDrawColour(LabelColour);
        WriteGraphicsTextAt(CellLeft(0), CellTop(layout.AxisRow + 4), KeysText);
    }
}

// The text in lines across the picture from y down, on a pixel display.
void WriteWrapped(const std::string& text, const ChartLayout& layout, int y) {
    for (const std::string& line : WrapWords(text, layout, LargestX() - 20)) {
        WriteGraphicsTextAt(10, y, line);
        y += TextLinePitch(SmallFont, TextSize);
    }
}

void DrawOnPixels(const ChartCycle& chart, const ChartLayout& layout, bool withKeys) {
    const TemperatureCycleDetail& d = chart.Detail;
    int textHeight = FontMetrics(SmallFont, TextSize).capHeight;
    int half = std::max((DayX(layout, 1) - DayX(layout, 0)) / 2, 1);
    int plotBottom = layout.PlotBottom - 2;  // above the thick x axis
    if (chart.HaveWindow) {
        SetFillStyle(WindowColour);
        FillBar(std::max(DayX(layout, chart.WindowFrom) - half, layout.PlotLeft + 2), layout.PlotTop,
                DayX(layout, chart.WindowTo) + half, plotBottom);
    }
    SetLineStyle(NormalWidth);
    SetDrawColour(GridColour);
    for (int value = CeilTo(layout.Low, layout.Step); value <= layout.High; value += layout.Step)
        if (value > layout.Low) DrawLine(layout.PlotLeft + 2, DegreeY(layout, value), layout.PlotRight, DegreeY(layout, value));
    if (HaveReference(chart)) {
        SetDrawColour(ReferenceColour);
        int y = DegreeY(layout, Hundredths(d.ReferenceLevel));
        DrawLine(layout.PlotLeft + 2, y, layout.PlotRight, y);
    }
    if (d.Verdict == ShiftVerdict::Shift) {
        int rise = DayX(layout, d.RiseDay), shift = DayX(layout, d.RecognisedDay);
        SetDrawColour(RiseColour);
        DrawLine(rise, layout.PlotTop, rise, plotBottom);
        WriteGraphicsTextAt(rise - 2 - ShownWidth(layout, "rise", TextSize), layout.PlotTop + 2, "rise");
        SetDrawColour(ShiftColour);
        DrawLine(shift, layout.PlotTop, shift, plotBottom);
        WriteGraphicsTextAt(shift + 4, layout.PlotTop + 2, "shift");
    }
    // The curve: neighbouring days' readings joined, a day without one a gap.
    SetDrawColour(JoinColour);
    for (int day = 0; day < LastDay(chart); ++day)
        if (HasReading(chart, day) && HasReading(chart, day + 1))
            DrawLine(DayX(layout, day), DegreeY(layout, Hundredths(d.Reading[day])), DayX(layout, day + 1),
                     DegreeY(layout, Hundredths(d.Reading[day + 1])));
    SetFillStyle(ReadingColour);
    for (int day = 0; day <= LastDay(chart); ++day)
        if (HasReading(chart, day)) FillDisc(DayX(layout, day), DegreeY(layout, Hundredths(d.Reading[day])), DotRadius);
    SetLineStyle(ThickWidth);
    SetDrawColour(AxisColour);
    DrawLine(layout.PlotLeft, layout.PlotBottom, layout.PlotLeft, layout.PlotTop);
    DrawLine(layout.PlotLeft, layout.PlotBottom, layout.PlotRight, layout.PlotBottom);
    SetLineStyle(NormalWidth);
    for (int day = 0; day <= layout.Length; day += layout.DayStep)
        DrawLine(DayX(layout, day), layout.PlotBottom + 2, DayX(layout, day), layout.PlotBottom + 3);
    // The texts.
    SetTextStyle(SmallFont, layout.TitleSize);
    WriteGraphicsTextAt(10, layout.TitleY, ChartTitle(chart));
    SetTextStyle(SmallFont, TextSize);
    SetDrawColour(VerdictColour);
    WriteWrapped(ChartVerdict(chart), layout, layout.VerdictY);
    SetDrawColour(LabelColour);
    for (int value = CeilTo(layout.Low, layout.Step); value <= layout.High; value += layout.Step) {
        std::string label = DegreeLabel(value);
        WriteGraphicsTextAt(std::max(layout.PlotLeft - 4 - ShownWidth(layout, label, TextSize), 0),
                            DegreeY(layout, value) - textHeight / 2, label);
    }
    WriteGraphicsTextAt(4, layout.DayRowY, "day");
    WriteGraphicsTextAt(4, layout.DateRowY, "date");
    for (int day = 0; day <= layout.Length; day += layout.DayStep) {
        std::string label = std::to_string(day);
        WriteGraphicsTextAt(DayX(layout, day) - ShownWidth(layout, label, TextSize) / 2, layout.DayRowY, label);
    }
    int dateStep = layout.DateStep > 0 ? layout.DateStep : layout.Length + 1;
    for (int day = 0; day <= layout.Length; day += dateStep) {
        std::string label = ShortDate(AddDays(d.Start, day));
        int width = ShownWidth(layout, label, TextSize);
        // Clear of the caption before it, and inside the picture.
        int x = std::max(DayX(layout, day) - width / 2, 4 + ShownWidth(layout, "date ", TextSize));
        WriteGraphicsTextAt(std::min(x, LargestX() - width), layout.DateRowY, label);
    }
    DrawPixelLegend(Legend(chart, false), layout);
    if (withKeys) {
        SetDrawColour(LabelColour);
        WriteWrapped(KeysText, layout, layout.KeysY);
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
    layout.TopRow = 2;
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
    return layout.PlotLeft + DayMargin + static_cast<int>(std::lround(static_cast<double>(day) * width / layout.Length));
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
    return "Cycle " + std::to_string(d.Cycle) + " of " + std::to_string(chart.CycleCount) + ": " +
           ShortDate(d.Start) + " " + std::to_string(d.Start.Year) + " to " + ShortDate(next) + " " +
           std::to_string(next.Year) + ", " + std::to_string(d.Length) + " days";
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
    }
    return "";
}

void DrawTemperatureChart(const ChartCycle& chart, bool withKeys) {
    if (!GraphicsScreenOpen()) return;
    ChartLayout layout = ComputeCharacterChartLayout(chart, LargestX(), LargestY(), withKeys);
    SetGraphicsBackground(0);
    SetTextStyle(SmallFont, TextSize);
    if (layout.OnCells)
        DrawOnCells(chart, layout, withKeys);
    else
        DrawOnPixels(chart, layout, withKeys);
}

bool BrowseTemperatureCharts(Int16 cycle, double lutealSpread) {
    OpenGraphicsScreen();
    if (!GraphicsScreenOpen()) return false;
    constexpr unsigned char Left = 75, Right = 77, Home = 71, End = 79, PageUp = 73, PageDown = 81;
    for (;;) {
        ChartCycle chart;
        if (!DescribeChartCycle(cycle, lutealSpread, chart)) break;
        ClearGraphicsScreen();
        DrawTemperatureChart(chart, true);
        do
            PresentGraphics();
        while (!WaitForKeyWaiting());
        if (ReadKey() != 0) break;
        unsigned char key = static_cast<unsigned char>(ReadKey());
        if (key == Left || key == PageUp)
            cycle = static_cast<Int16>(std::max(cycle - 1, 1));
        else if (key == Right || key == PageDown)
            cycle = static_cast<Int16>(std::min<int>(cycle + 1, Data.CycleCount));
        else if (key == Home)
            cycle = 1;
        else if (key == End)
            cycle = Data.CycleCount;
        else
            break;
    }
    CloseGraphicsScreen();
    return true;
}
