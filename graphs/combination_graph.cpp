#include "graphs/combination_graph.h"

#include <algorithm>
#include <cmath>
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

// Measures of the graph's texts on a pixel display, in canvas pixels, at the zoom they
// are shown at (1 at the canvas's size or larger): shown smaller, a text keeps its own
// size and gets an outline, so it needs more of the canvas around it.
int ShownTextHeight(double zoom) {
    return static_cast<int>(std::ceil(FontMetrics(SmallFont, GraphTextSize, zoom).capHeight * zoom - 1e-9));
}
// From a text's first ink to its last, without the gap after it.
int InkWidth(const std::string& text) {
    GlyphMetrics metrics = FontMetrics(SmallFont, GraphTextSize);
    return text.empty() ? 0 : metrics.advance * (static_cast<int>(text.size()) - 1) + metrics.inkWidth;
}
// From the end of a count to the middle of its y axis: the thick axis's half and a gap,
// wide enough as shown that the count's outline stays off the axis.
int CountGap(double zoom) { return 1 + static_cast<int>(std::ceil(2 * zoom - 1e-9)); }
// From the x axis's middle to the top of its day labels: the thick axis's lower half and a
// free row, more shown smaller, where the rows shrink and an outline takes one.
int LabelDrop(double zoom) { return 2 + (zoom > 1.0 ? static_cast<int>(std::ceil(2.5 * zoom - 1e-9)) : 1); }
// From the top of a title to its panel's top: a text's height, and shown smaller its
// height as shown and a row.
int TitleRise(double zoom) {
    if (zoom <= 1.0) return FontMetrics(SmallFont, GraphTextSize).capHeight;
    return static_cast<int>(std::ceil((FontMetrics(SmallFont, GraphTextSize, zoom).capHeight + 1) * zoom - 1e-9));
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
        // In pixels a count ends a gap before the axis, whatever its digits: the layout
        // left room for the widest one in front of every axis.
        int x = layout.OnCells ? CharacterX(layout.AxisColumn[p] - static_cast<int>(label.size()))
                               : panel.Left - CountGap(layout.TextZoom) - TextWidth(SmallFont, GraphTextSize, label);
        WriteGraphicsTextAt(x, y, label, TextAnchor::MiddleRight);
        lastY = y;
    }
}

// The days under the x axis on cells, every five days: a two-digit label and its gap take
// three columns, and where the step is narrower every other label is written, or they
// would run together. The last one ends where it ends on the canvas, so that it keeps its
// distance from the next panel's first.
void DrawCellDayLabels(const GraphLayout& layout, Int16 p) {
    const GraphPanel& panel = layout.Panel[p];
    int step = layout.PanelWidth / 8;
    int every = step * CharacterColumns() < 3 * (LargestX() + 1) ? 2 : 1;
    for (int i = 0; i <= 8; i += every)
        WriteGraphicsTextAt(panel.Left + i * step - 5, CharacterY(layout.AxisRow[p] + 1), std::to_string(5 * i),
                            i == 8 ? TextAnchor::TopRight : TextAnchor::TopMiddle);
}

// The days under the x axis in pixels, every five days, each centred under the bars of its
// day: on the bars' own scale of DayWidth a day, so that a bar reads off as the day it
// counts. Where five days are narrower as shown than a two-digit label and its gap, every
// other label is written.
void DrawPixelDayLabels(const GraphLayout& layout, Int16 p) {
    const GraphPanel& panel = layout.Panel[p];
    int step = 5 * layout.DayWidth;
    int every = step < 3 * FontMetrics(SmallFont, GraphTextSize).advance * layout.TextZoom ? 2 : 1;
    for (int i = 0; i <= 8; i += every) {
        std::string label = std::to_string(5 * i);
        int x = panel.Left + 5 * i * layout.DayWidth - (InkWidth(label) - 1) / 2;
        WriteGraphicsTextAt(x, panel.Bottom + LabelDrop(layout.TextZoom), label, TextAnchor::TopMiddle);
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
        int x = layout.TextZoom > 1.0 ? middle - TextWidth(SmallFont, GraphTextSize, title) / 2
                                      : middle - static_cast<int>(title.size()) / 2;
        WriteGraphicsTextAt(x, panel.Top - TitleRise(layout.TextZoom), title, TextAnchor::TopMiddle);
    } else {
        WriteGraphicsTextAt(middle - 50, panel.Top - TitleRise(layout.TextZoom), title, TextAnchor::TopMiddle);
    }
    if (layout.OnCells)
        DrawCellDayLabels(layout, p);
    else
        DrawPixelDayLabels(layout, p);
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
        int below = layout.TextZoom > 1.0 ? TextLinePitch(SmallFont, GraphTextSize) : 8;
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

namespace {
void SetCountSteps(GraphLayout& layout) {
    for (int p = 1; p <= 6; ++p)
        if (layout.PanelMax[p] >= 1)
            layout.CountStep[p] = static_cast<Int16>(layout.PanelRise / (layout.PanelMax[p] + 1));
}

// On a pixel display: every y axis moves right as far as the widest count in front of it
// needs, and shown smaller, the panels shrink in height until the day labels under each
// x axis and the titles over the lower panels fit between them and inside the picture.
// At the canvas's size with counts of one digit nothing moves.
void MakeRoomForTexts(GraphLayout& layout, int maxY) {
    const double zoom = layout.TextZoom;
    int room = 0;
    for (int p = 1; p <= 6; ++p) {
        if (layout.PanelMax[p] < 1) continue;
        std::string widest = std::to_string(layout.PanelMax[p] + 1);
        // Shown smaller the count keeps its size and gets an outline: its width as shown,
        // an outline's pixel and one to spare, in canvas pixels; else its width and a pixel.
        int width = zoom > 1.0
                        ? static_cast<int>(std::ceil((TextWidth(SmallFont, GraphTextSize, widest, zoom) + 2) * zoom))
                        : TextWidth(SmallFont, GraphTextSize, widest) + 1;
        room = std::max(room, CountGap(zoom) + width);
    }
    int shift = std::max(room - layout.Panel[1].Left, 0);
    for (int p = 1; p <= 6; ++p) layout.Panel[p].Left = static_cast<Int16>(layout.Panel[p].Left + shift);
    layout.PanelWidth = static_cast<Int16>(layout.Panel[1].Right - layout.Panel[1].Left);
    layout.DayWidth = static_cast<Int16>(std::max(layout.PanelWidth / 40, 1));
    if (zoom > 1.0) {
        int below = LabelDrop(zoom) + ShownTextHeight(zoom);  // under an x axis's middle
        int rise = TitleRise(zoom);
        int half = maxY / 2;
        int between = std::max(20, below + 2 + rise);
        int upperBottom = half - between / 2;
        int upperTop = std::max(10, rise + 1);
        int lowerBottom = maxY - std::max(10, below + 1);
        int height = std::max(std::min(upperBottom - upperTop, lowerBottom - upperBottom - between), 1);
        for (int p = 1; p <= 6; ++p) {
            GraphPanel& panel = layout.Panel[p];
            panel.Bottom = static_cast<Int16>(p <= 3 ? upperBottom : lowerBottom);
            panel.Top = static_cast<Int16>(panel.Bottom - height);
        }
        layout.PanelRise = static_cast<Int16>(-height);
        SetCountSteps(layout);
    }
}
}  // namespace

GraphLayout ComputeCharacterLayout(int maxX, int maxY) {
    GraphLayout layout = ComputeGraphLayout(maxX, maxY);
    // The last column stays free: the last panel's labels would reach into it, and the
    // last row's last cell cannot be written without scrolling the screen.
    int columns = CharacterColumns() - 1;
    int rows = CharacterRows();
    if (columns < 3 || rows == 0) {
        layout.TextZoom = ShownTextZoom();
        MakeRoomForTexts(layout, maxY);
        return layout;
    }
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
