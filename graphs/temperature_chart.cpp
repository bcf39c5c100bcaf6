/*
 * Draws one cycle's temperature chart on character cells or in pixels, as its layout decides, and
 * lets the keyboard step from cycle to cycle. Each step describes the cycle, clears the screen,
 * computes one layout and hands both to one of two painters, which place the same parts in their
 * own units. Later strokes cover earlier ones, so the shaded days go down first; on cells the
 * lines also leave out what the curve holds. Colour, fill, line and text style are shared state of
 * the graphics screen, so they are set ahead of the calls that rely on them.
 */
#include "graphs/temperature_chart.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/graphics/canvas.h"
#include "console/graphics/graphics.h"
#include "core/dates.h"
#include "core/store.h"
#include "graphs/temperature_chart_parts.h"

using namespace temperature_chart;

namespace {
// Leaves the fill style set to this colour; the draw colour used for lines and texts is not
// touched.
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
    // The cells lie row after row: with 80 columns, column 5 of row 2 is element 165. Nothing is
    // checked here, so callers must stay inside the display.
    int& At(int column, int row) { return colour[static_cast<size_t>(row) * columns + column]; }
    bool Taken(int column, int row) { return At(column, row) >= 0; }
};

// Works in two passes, the joins first and the readings after them, so that a reading keeps its
// own colour where a join runs through its cell. Nothing is drawn yet; the cells must be known
// before the lines that avoid them.
CurveCells ComputeCurveCells(const ChartCycle& chart, const ChartLayout& layout) {
    CurveCells curve;
    curve.columns = std::max(CharacterColumns(), 1);
    // At least one column and one row, so the vector is never empty; cells outside the display are
    // dropped by the check below.
    curve.colour.assign(static_cast<size_t>(curve.columns) * std::max(CharacterRows(), 1), -1);
    auto inside = [&](int column, int row) {
        return column >= 0 && column < curve.columns && row >= 0 && row < CharacterRows();
    };
    // Stops one day short of the last, as each step looks at the following day too. A day without
    // a reading breaks the curve on both sides.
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
        if (inside(column, row)) curve.At(column, row) = CountedHigh(chart, day) ? HighColour : ReadingColour;
    }
    return curve;
}

// A line across the plot on cells, in pieces that leave out the curve's cells.
void DrawRowAcross(CurveCells& curve, int row, int fromColumn, int toColumn) {
    // Skips taken cells and stretches each free run as far as it goes. From column 5 to 12 with
    // column 8 taken, it draws 5 to 7 and then 9 to 12.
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

// The upright counterpart of DrawRowAcross: the line follows the left border of the column, and
// each piece reaches the bottom of its last free cell so that neighbouring rows join up.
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

// Puts all entries on one row without wrapping, so their texts have to be short.
void DrawCellLegend(const std::vector<LegendEntry>& entries, int row) {
    int column = 0;
    for (const LegendEntry& entry : entries) {
        SetDrawColour(entry.colour);
        switch (entry.swatch) {
            case Swatch::Dot:
            case Swatch::Block:
                FillCell(column, row, entry.colour);
                break;
            case Swatch::Across:
                DrawLine(CellLeft(column), CellTop(row), CellRight(column), CellTop(row));
                break;
            case Swatch::Upright:
                DrawLine(CellLeft(column), CellTop(row), CellLeft(column), CellBottom(row));
                break;
        }
        // The swatch left its own colour set; the text needs the label colour again.
        SetDrawColour(LabelColour);
        WriteGraphicsTextAt(CellLeft(column + 2), CellTop(row), entry.text);
        // Two cells for the swatch and a blank, then the text, then two blanks: after "Celsius" in
        // column 0 the next entry starts in column 11.
        column += 2 + static_cast<int>(entry.text.size()) + 2;
    }
}

void DrawPixelLegend(const std::vector<LegendEntry>& entries, const ChartLayout& layout) {
    // The same placing the layout used to count the legend's lines, so the entries stay within the
    // space kept for them. It returns one place for each entry, in the same order.
    std::vector<Placed> places = PlaceLegend(entries, layout, layout.LegendY, LargestX());
    for (size_t i = 0; i < entries.size(); ++i) {
        const LegendEntry& entry = entries[i];
        int x = places[i].x, y = places[i].y;
        int middle = y + 3;
        SetDrawColour(entry.colour);
        SetFillStyle(entry.colour);
        switch (entry.swatch) {
            case Swatch::Dot:
                FillDisc(x + 6, middle, DotRadius);
                break;
            case Swatch::Across:
                DrawLine(x, middle, x + 12, middle);
                break;
            case Swatch::Upright:
                DrawLine(x + 6, y - 2, x + 6, y + 8);
                break;
            case Swatch::Block:
                FillBar(x, y - 1, x + 12, y + 7);
                break;
        }
        SetDrawColour(LabelColour);
        WriteGraphicsTextAt(x + 18, y, entry.text);
    }
}

// Paints from back to front: shaded days, curve, axes and lines, then the texts. The curve can go
// before the lines because they are drawn around its cells.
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
    DrawLine(CellLeft(layout.AxisColumn), CellTop(layout.AxisRow), CellRight(layout.LastColumn),
             CellTop(layout.AxisRow));
    if (HaveReference(chart)) {
        SetDrawColour(ReferenceColour);
        // The line runs along the top border of the row that holds the reference level, not at its
        // exact height within the row.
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
    // Row 2 is free for the note because the layout starts the plot at row 3 whenever there is
    // one.
    if (!ChartNote(chart).empty()) WriteGraphicsTextAt(CellLeft(0), CellTop(2), ChartNote(chart));
    SetDrawColour(LabelColour);
    // Starts at the first multiple of Step not below Low: from 3610 with a step of 20, the first
    // label is 36.2.
    for (int value = CeilTo(layout.Low, layout.Step); value <= layout.High; value += layout.Step) {
        std::string label = DegreeLabel(value);
        // Ends the label right before the axis: "36.5" takes four cells, so with the axis in
        // column 4 it starts in column 0.
        WriteGraphicsTextAt(CellLeft(std::max(layout.AxisColumn - static_cast<int>(label.size()), 0)),
                            CellTop(DegreeRow(layout, value)), label);
    }
    WriteGraphicsTextAt(CellLeft(0), CellTop(layout.AxisRow + 1), "day");
    for (int day = 0; day <= layout.Length; day += layout.DayStep)
        WriteGraphicsTextAt(CellLeft(DayColumn(layout, day)), CellTop(layout.AxisRow + 1), std::to_string(day));
    WriteGraphicsTextAt(CellLeft(0), CellTop(layout.AxisRow + 2), "date");
    // A DateStep of 0 would never advance the loop; a step longer than the cycle writes the date
    // of day 0 and then ends it.
    int dateStep = layout.DateStep > 0 ? layout.DateStep : layout.Length + 1;
    for (int day = 0; day <= layout.Length; day += dateStep)
        WriteGraphicsTextAt(CellLeft(DayColumn(layout, day)), CellTop(layout.AxisRow + 2),
                            ShortDate(AddDays(d.Start, day)));
    // With 25 rows the axis row is 20, so days, dates, legend and keys take rows 21 to 24, the
    // last one of the display.
    DrawCellLegend(Legend(chart, true), layout.AxisRow + 3);
    if (withKeys) {
        SetDrawColour(LabelColour);
        WriteGraphicsTextAt(CellLeft(0), CellTop(layout.AxisRow + 4), KeysText);
    }
}

// The text in lines across the picture from y down, on a pixel display.
void WriteWrapped(const std::string& text, const ChartLayout& layout, int y) {
    // The width must match the one the layout wrapped with, or the text takes more lines than were
    // kept for it.
    for (const std::string& line : WrapWords(text, layout, LargestX() - 20)) {
        WriteGraphicsTextAt(10, y, line);
        y += TextLinePitch(SmallFont, TextSize);
    }
}

// Paints from back to front: shading, grid, lines, curve, axes, then the texts, so that the
// readings stay visible over the lines they cross.
void DrawOnPixels(const ChartCycle& chart, const ChartLayout& layout, bool withKeys) {
    const TemperatureCycleDetail& d = chart.Detail;
    int textHeight = FontMetrics(SmallFont, TextSize).capHeight;
    // Half the distance between two days, so that the shading covers whole days around their
    // centres; at least one pixel where days are crowded.
    int half = std::max((DayX(layout, 1) - DayX(layout, 0)) / 2, 1);
    int plotBottom = layout.PlotBottom - 2;  // above the thick x axis
    if (chart.HaveWindow) {
        SetFillStyle(WindowColour);
        // Kept off the y axis: with PlotLeft 44, day 0 at 54 and half a day of 10, the shading
        // would start at 44 and is moved to 46.
        FillBar(std::max(DayX(layout, chart.WindowFrom) - half, layout.PlotLeft + 2), layout.PlotTop,
                DayX(layout, chart.WindowTo) + half, plotBottom);
    }
    SetLineStyle(NormalWidth);
    SetDrawColour(GridColour);
    // The lowest value gets no grid line, as it would coincide with the x axis.
    for (int value = CeilTo(layout.Low, layout.Step); value <= layout.High; value += layout.Step)
        if (value > layout.Low)
            DrawLine(layout.PlotLeft + 2, DegreeY(layout, value), layout.PlotRight, DegreeY(layout, value));
    if (HaveReference(chart)) {
        SetDrawColour(ReferenceColour);
        int y = DegreeY(layout, Hundredths(d.ReferenceLevel));
        DrawLine(layout.PlotLeft + 2, y, layout.PlotRight, y);
    }
    if (d.Verdict == ShiftVerdict::Shift) {
        // "rise" is written to the left of its line and "shift" to the right, so that the words
        // stay apart when the two days are close.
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
    // Drawn after the joins, so that the discs cover the ends of the lines.
    for (int day = 0; day <= LastDay(chart); ++day) {
        if (!HasReading(chart, day)) continue;
        SetFillStyle(CountedHigh(chart, day) ? HighColour : ReadingColour);
        FillDisc(DayX(layout, day), DegreeY(layout, Hundredths(d.Reading[day])), DotRadius);
    }
    SetLineStyle(ThickWidth);
    SetDrawColour(AxisColour);
    DrawLine(layout.PlotLeft, layout.PlotBottom, layout.PlotLeft, layout.PlotTop);
    DrawLine(layout.PlotLeft, layout.PlotBottom, layout.PlotRight, layout.PlotBottom);
    // Back to the normal width for the ticks, and so that later lines, such as the legend's, are
    // not drawn thick.
    SetLineStyle(NormalWidth);
    for (int day = 0; day <= layout.Length; day += layout.DayStep)
        DrawLine(DayX(layout, day), layout.PlotBottom + 2, DayX(layout, day), layout.PlotBottom + 3);
    // The texts.
    SetTextStyle(SmallFont, layout.TitleSize);
    WriteGraphicsTextAt(10, layout.TitleY, ChartTitle(chart));
    SetTextStyle(SmallFont, TextSize);
    SetDrawColour(VerdictColour);
    WriteWrapped(ChartVerdict(chart), layout, layout.VerdictY);
    // The note starts below however many lines the verdict took: after two lines, two line pitches
    // under VerdictY.
    if (!ChartNote(chart).empty())
        WriteWrapped(ChartNote(chart), layout,
                     layout.VerdictY + static_cast<int>(WrapWords(ChartVerdict(chart), layout, LargestX() - 20).size()) *
                                           TextLinePitch(SmallFont, TextSize));
    SetDrawColour(LabelColour);
    for (int value = CeilTo(layout.Low, layout.Step); value <= layout.High; value += layout.Step) {
        std::string label = DegreeLabel(value);
        // Ends four pixels before the axis, using the width the text will show at, and is centred
        // on its degree by half the capital height.
        WriteGraphicsTextAt(std::max(layout.PlotLeft - 4 - ShownWidth(layout, label, TextSize), 0),
                            DegreeY(layout, value) - textHeight / 2, label);
    }
    WriteGraphicsTextAt(4, layout.DayRowY, "day");
    WriteGraphicsTextAt(4, layout.DateRowY, "date");
    for (int day = 0; day <= layout.Length; day += layout.DayStep) {
        std::string label = std::to_string(day);
        WriteGraphicsTextAt(DayX(layout, day) - ShownWidth(layout, label, TextSize) / 2, layout.DayRowY, label);
    }
    // As on cells, 0 means the start's date alone and must not reach the loop as a step.
    int dateStep = layout.DateStep > 0 ? layout.DateStep : layout.Length + 1;
    for (int day = 0; day <= layout.Length; day += dateStep) {
        std::string label = ShortDate(AddDays(d.Start, day));
        int width = ShownWidth(layout, label, TextSize);
        // Clear of the caption before it, and inside the picture.
        int x = std::max(DayX(layout, day) - width / 2, 4 + ShownWidth(layout, "date ", TextSize));
        // The right edge is applied last, so it wins where a label cannot satisfy both limits.
        WriteGraphicsTextAt(std::min(x, LargestX() - width), layout.DateRowY, label);
    }
    DrawPixelLegend(Legend(chart, false), layout);
    if (withKeys) {
        SetDrawColour(LabelColour);
        WriteWrapped(KeysText, layout, layout.KeysY);
    }
}
}  // namespace

// Does nothing without an open graphics screen. It does not clear the screen first, so a caller
// that redraws has to.
void DrawTemperatureChart(const ChartCycle& chart, bool withKeys) {
    if (!GraphicsScreenOpen()) return;
    ChartLayout layout = ComputeCharacterChartLayout(chart, LargestX(), LargestY(), withKeys);
    SetGraphicsBackground(0);
    // The cell painter sets no text style of its own and relies on this one; the pixel painter
    // changes it for the title and sets it back.
    SetTextStyle(SmallFont, TextSize);
    if (layout.OnCells)
        DrawOnCells(chart, layout, withKeys);
    else
        DrawOnPixels(chart, layout, withKeys);
}

// The given cycle is only the starting point; the chart is described and laid out anew after each
// key that steps.
bool BrowseTemperatureCharts(Int16 cycle, double lutealSpread) {
    OpenGraphicsScreen();
    if (!GraphicsScreenOpen()) return false;
    // Codes of the second byte ReadKey gives for these keys, after a first byte of 0.
    constexpr unsigned char Left = 75, Right = 77, Home = 71, End = 79, PageUp = 73, PageDown = 81;
    for (;;) {
        ChartCycle chart;
        // A cycle that does not exist ends the loop, but the screen is still closed below and the
        // result is true.
        if (!DescribeChartCycle(cycle, lutealSpread, chart)) break;
        ClearGraphicsScreen();
        DrawTemperatureChart(chart, true);
        // The chart is drawn once and presented again and again until a key is waiting.
        do PresentGraphics();
        while (!WaitForKeyWaiting());
        // An ordinary key gives a nonzero byte and ends here, already taken. After a 0 the second
        // byte must be read too, or it would be left over as a key for the caller.
        if (ReadKey() != 0) break;
        unsigned char key = static_cast<unsigned char>(ReadKey());
        // Stepping stops at both ends: Left on cycle 1 shows cycle 1 again, and Right on the last
        // cycle stays there.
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
