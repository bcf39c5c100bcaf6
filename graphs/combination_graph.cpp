#include "graphs/combination_graph.h"

#include <algorithm>
#include <string>

#include "analysis/day_type_tally.h"
#include "console/console.h"
#include "console/graphics/graphics.h"
#include "core/store.h"
#include "screens/screen_routines.h"

namespace {
constexpr Int16 CombinationPanel = 6;
constexpr int GraphTextSize = 4;

// The character column that pixel x lies in: the last one whose first pixel is not past it.
int CellColumnOf(int x) {
    int column = 0;
    while (column + 1 < CharacterColumns() && CharacterX(column + 1) <= x) ++column;
    return column;
}

// The lowest y a bar reaches: two pixels above the axis, or on cells the row above it.
int BarBottom(const GraphLayout& layout, Int16 p) {
    return layout.OnCells ? CharacterY(layout.AxisRow[p]) - 1 : layout.Panel[p].Bottom - 2;
}

// The counts beside the y axis. Where the bars' scale brings two counts closer than a
// line of text they would overwrite each other: from the bottom up, a count is written
// only where it keeps a line's distance from the last one written and from the top one,
// and the bottom and top ones are always written. They end next to the axis.
void DrawCountLabels(const GraphLayout& layout, Int16 p) {
    if (layout.PanelMax[p] < 1) return;
    const GraphPanel& panel = layout.Panel[p];
    int pitch = TextLinePitch(SmallFont, GraphTextSize);
    int highest = layout.PanelMax[p] + 1;
    int topY = CountTop(layout, p, highest);
    int lastY = 0;
    for (int c = 1; c <= highest; ++c) {
        int y = CountTop(layout, p, c);
        if (c != 1 && c != highest && (lastY - y < pitch || y - topY < pitch)) continue;
        std::string label = std::to_string(c);
        // In pixels a count ends 3 pixels before the axis (a digit starts 9 before it), but
        // starts no further left than the canvas: in the first panels' margin of 10 pixels
        // a count of two digits still touches the axis.
        int x = layout.OnCells ? CharacterX(layout.AxisColumn[p] - static_cast<int>(label.size()))
                               : std::max(panel.Left - 3 - TextWidth(SmallFont, GraphTextSize, label), 0);
        WriteGraphicsTextAt(x, y, label, TextAnchor::MiddleRight);
        lastY = y;
    }
}

void DrawPanelFrame(const GraphLayout& layout, Int16 p) {
    const GraphPanel& panel = layout.Panel[p];
    SetLineStyle(ThickWidth);
    DrawLine(panel.Left, panel.Bottom, panel.Left, panel.Top);
    DrawLine(panel.Left, panel.Bottom, panel.Right, panel.Bottom);
    SetTextStyle(SmallFont, GraphTextSize);
    int middle = panel.Left + layout.PanelWidth / 2;
    std::string title = p < CombinationPanel ? std::string(Data.Description[p].View()) : "COMBINATION GRAPH";
    if (layout.OnCells) {
        // Centred on the middle's column, in the row above the panel's top.
        int row = layout.AxisRow[p] - layout.PlotRows[p] - 1;
        int column = CellColumnOf(middle) - static_cast<int>(title.size()) / 2;
        WriteGraphicsTextAt(CharacterX(std::max(column, 0)), CharacterY(row), title);
    } else if (p < CombinationPanel) {
        // Where the picture is shown smaller its texts keep their size, and a long title
        // written from near the middle would reach the next panel's counts: it is centred.
        int x = ShownTextZoom() > 1.0 ? middle - TextWidth(SmallFont, GraphTextSize, title) / 2
                                      : middle - static_cast<int>(title.size()) / 2;
        WriteGraphicsTextAt(x, panel.Top - 7, title, TextAnchor::TopMiddle);
    } else {
        WriteGraphicsTextAt(middle - 50, panel.Top - 7, title, TextAnchor::TopMiddle);
    }
    int labelY = layout.OnCells ? CharacterY(layout.AxisRow[p] + 1) : panel.Bottom + 1;
    // A two-digit label and its gap take three columns on cells, three letters' advance
    // in pixels; where the step of five days is narrower as shown, every other label is
    // written, or they would run together. The last one ends where it ends on the canvas,
    // so that it keeps its distance from the next panel's first.
    int every = 1;
    int step = layout.PanelWidth / 8;
    if (layout.OnCells && step * CharacterColumns() < 3 * (LargestX() + 1)) every = 2;
    if (!layout.OnCells && step < 3 * FontMetrics(SmallFont, GraphTextSize).advance * ShownTextZoom()) every = 2;
    for (int i = 0; i <= 8; i += every)
        WriteGraphicsTextAt(panel.Left + i * step - 5, labelY, std::to_string(5 * i),
                            i == 8 ? TextAnchor::TopRight : TextAnchor::TopMiddle);
    DrawCountLabels(layout, p);
}

void DrawDayTypeBars(const GraphLayout& layout) {
    for (Int16 t = 1; t <= DayTypeCount; ++t) {
        const GraphPanel& panel = layout.Panel[t];
        for (Int16 j = 1; j <= GraphDays; ++j) {
            int count = Data.GraphCount(j, t);
            if (count <= 0) continue;
            SetFillStyle(DayTypeColour(t));
            int x = panel.Left + j * layout.DayWidth;
            int top = CountTop(layout, t, count);
            // A screen too short for rows of bars has none: a bar upside down would cover the axis.
            if (layout.OnCells && top > BarBottom(layout, t)) continue;
            FillBar(x - 2, top, x + 2, BarBottom(layout, t));
        }
    }
}

void DrawCombinationBars(const GraphLayout& layout) {
    const GraphPanel& panel = layout.Panel[CombinationPanel];
    if (layout.PanelMax[CombinationPanel] < 1) return;  // no complete cycle: no scale to stack on
    for (Int16 j = 1; j <= GraphDays; ++j) {
        int x = panel.Left + j * layout.DayWidth;
        if (layout.OnCells) {
            // Stacked in whole rows: each type ends where the sum of the counts so far
            // does, so that the stack's height is the sum's. Its bars are as wide as the
            // other panels', or a day alone would cover too little of a cell to show.
            int below = BarBottom(layout, CombinationPanel) + 1;
            int sum = 0;
            for (Int16 t = 1; t <= DayTypeCount; ++t) {
                int count = Data.GraphCount(j, t);
                if (count <= 0) continue;
                sum += count;
                int top = CountTop(layout, CombinationPanel, sum);
                SetFillStyle(DayTypeColour(t));
                if (top < below) FillBar(x - 2, top, x + 2, below - 1);
                below = std::min(below, top);
            }
            continue;
        }
        int y0 = panel.Bottom;
        for (Int16 t = 1; t <= DayTypeCount; ++t) {
            int y1 = y0 + Data.GraphCount(j, t) * layout.CountStep[CombinationPanel];
            SetFillStyle(DayTypeColour(t));
            if (y1 != y0) FillBar(x - 1, y1 - 2, x + 1, y0 - 3);
            y0 = y1;
        }
    }
}

void DrawPicture(const GraphLayout& layout) {
    DrawCombinationPicture(layout);
    if (layout.OnCells) {
        // In the combination panel's top rows, where the bars of the last days seldom reach.
        int row = layout.AxisRow[CombinationPanel] - layout.PlotRows[CombinationPanel];
        WriteGraphicsTextAt(LargestX() - 40, CharacterY(row), "Press");
        WriteGraphicsTextAt(LargestX() - 40, CharacterY(row + 1), "any key");
    } else {
        // Shown smaller, the two lines keep their size but not their distance: they stand
        // a line apart as shown.
        int below = ShownTextZoom() > 1.0 ? TextLinePitch(SmallFont, GraphTextSize) : 8;
        WriteGraphicsTextAt(LargestX() - 40, LargestY() - 100, "Press");
        WriteGraphicsTextAt(LargestX() - 40, LargestY() - 100 + below, "any key");
    }
}
}  // namespace

void DrawCombinationPicture(const GraphLayout& layout) {
    SetGraphicsBackground(0);
    for (Int16 p = 1; p <= CombinationPanel; ++p) DrawPanelFrame(layout, p);
    DrawDayTypeBars(layout);
    DrawCombinationBars(layout);
}

GraphLayout ComputeGraphLayout(int maxX, int maxY) {
    GraphLayout layout;
    int third = maxX / 3;
    int half = maxY / 2;
    for (int p = 1; p <= 6; ++p) {
        GraphPanel& panel = layout.Panel[p];
        if (p <= 3) {
            panel.Left = static_cast<Int16>(third * (p - 1) + 10);
            panel.Right = static_cast<Int16>(third * p - 10);
            panel.Top = 10;
            panel.Bottom = static_cast<Int16>(half - 10);
        } else {
            panel.Left = static_cast<Int16>(third * (p - 4) + 10);
            panel.Right = static_cast<Int16>(third * (p - 3) - 10);
            panel.Top = static_cast<Int16>(half + 10);
            panel.Bottom = static_cast<Int16>(maxY - 10);
        }
    }
    layout.PanelWidth = static_cast<Int16>(layout.Panel[1].Right - layout.Panel[1].Left);
    layout.PanelRise = static_cast<Int16>(layout.Panel[1].Top - layout.Panel[1].Bottom);
    layout.DayWidth = static_cast<Int16>(layout.PanelWidth / 40);
    for (Int16 t = 1; t <= DayTypeCount; ++t)
        for (Int16 j = 1; j <= GraphDays; ++j)
            if (Data.GraphCount(j, t) > layout.PanelMax[t]) layout.PanelMax[t] = Data.GraphCount(j, t);
    layout.PanelMax[CombinationPanel] = Data.CycleCount;
    for (int p = 1; p <= 6; ++p)
        if (layout.PanelMax[p] >= 1)
            layout.CountStep[p] = static_cast<Int16>(layout.PanelRise / (layout.PanelMax[p] + 1));
    return layout;
}

GraphLayout ComputeCharacterLayout(int maxX, int maxY) {
    GraphLayout layout = ComputeGraphLayout(maxX, maxY);
    // The last column stays free: the last panel's labels would reach into it, and the
    // last row's last cell cannot be written without scrolling the screen.
    int columns = CharacterColumns() - 1;
    int rows = CharacterRows();
    if (columns < 3 || rows == 0) return layout;
    layout.OnCells = true;
    int width = 1;
    for (int p = 1; p <= 6; ++p)
        if (layout.PanelMax[p] >= 1)
            width = std::max(width, static_cast<int>(std::to_string(layout.PanelMax[p] + 1).size()));
    layout.LabelWidth = static_cast<Int16>(width);
    // Each half of the screen: the titles' row, the bars' rows, the x axis's row and the
    // row of its labels; the upper half takes the odd row.
    int upperAxis = std::max((rows + 1) / 2 - 2, 1);
    int lowerAxis = std::max(rows - 2, upperAxis + 3);
    int firstPlot = CharacterX(width + 1);
    int dayWidth = std::max((CharacterX(columns / 3 - 1) - 1 - firstPlot) / GraphDays, 1);
    for (int p = 1; p <= 6; ++p) {
        GraphPanel& panel = layout.Panel[p];
        bool upper = p <= 3;
        int third = (p - 1) % 3;
        int axisRow = upper ? upperAxis : lowerAxis;
        int titleRow = upper ? 0 : upperAxis + 2;
        int axisColumn = third * columns / 3 + width;
        int end = (third + 1) * columns / 3;  // the next panel's first column
        layout.AxisRow[p] = static_cast<Int16>(axisRow);
        layout.PlotRows[p] = static_cast<Int16>(std::max(axisRow - titleRow - 1, 0));
        layout.AxisColumn[p] = static_cast<Int16>(axisColumn);
        // The y axis keeps to its column, and the first day's bar starts in the next one;
        // the x axis ends a column before the next panel's counts.
        panel.Left = static_cast<Int16>(std::max(CharacterX(axisColumn + 1) + 2 - dayWidth, CharacterX(axisColumn)));
        panel.Right = static_cast<Int16>(CharacterX(end - 1) - 1);
        panel.Top = static_cast<Int16>(CharacterY(titleRow + 1));
        panel.Bottom = static_cast<Int16>((CharacterY(axisRow) + CharacterY(axisRow + 1) - 1) / 2);
    }
    layout.PanelWidth = static_cast<Int16>(layout.Panel[1].Right - layout.Panel[1].Left);
    layout.PanelRise = static_cast<Int16>(layout.Panel[1].Top - layout.Panel[1].Bottom);
    layout.DayWidth = static_cast<Int16>(dayWidth);
    for (int p = 1; p <= 6; ++p)
        if (layout.PanelMax[p] >= 1)
            layout.CountStep[p] = static_cast<Int16>(layout.PanelRise / (layout.PanelMax[p] + 1));
    return layout;
}

int CountTop(const GraphLayout& layout, Int16 p, int count) {
    if (!layout.OnCells) return layout.Panel[p].Bottom + count * layout.CountStep[p];
    int rows = layout.PlotRows[p];
    int total = std::max(layout.PanelMax[p] + 1, 1);
    int height = (2 * count * rows + total) / (2 * total);  // rounded to the nearest row
    if (count > 0) height = std::max(height, 1);
    return CharacterY(layout.AxisRow[p] - std::min(height, rows));
}

void DrawCombinationGraph() {
    OpenGraphicsScreen();
    GraphLayout layout = ComputeCharacterLayout(LargestX(), LargestY());
    // A key typed ahead of the graph ends it before anything is drawn. Otherwise the
    // picture is drawn once and shown at once; it goes out again only when the terminal
    // lost it, and between keys nothing runs.
    if (!KeyTypedAhead()) {
        DrawPicture(layout);
        do
            PresentGraphics();
        while (!WaitForKeyWaiting());
    }
    CloseGraphicsScreen();
}

namespace {
void ShowNotEnoughDayTypes() {
    do {
        WriteAt(4, 22, "Not enough day types have been entered!");
        WriteAt(4, 23, "Press any key to continue");
    } while (!WaitForKeyWaiting());
}
}  // namespace

void ViewGraphs() {
    if (Data.HaveDayTypes && Data.CycleCount > 0) {
        TallyDayTypes();
        DrawCombinationGraph();
    } else {
        ShowNotEnoughDayTypes();
    }
}
