#include "graphs/combination_graph.h"

#include <string>

#include "analysis/day_type_tally.h"
#include "console/console.h"
#include "console/graphics/graphics.h"
#include "core/store.h"
#include "screens/screen_routines.h"

namespace {
constexpr Int16 CombinationPanel = 6;
constexpr int GraphTextSize = 4;

void WriteAtPixel(int x, int y, const std::string& text) {
    MoveTo(x, y);
    WriteGraphicsText(text);
}

void DrawPanelFrame(const GraphLayout& layout, Int16 p) {
    const GraphPanel& panel = layout.Panel[p];
    SetLineStyle(ThickWidth);
    DrawLine(panel.Left, panel.Bottom, panel.Left, panel.Top);
    DrawLine(panel.Left, panel.Bottom, panel.Right, panel.Bottom);
    SetTextStyle(SmallFont, GraphTextSize);
    int middle = panel.Left + layout.PanelWidth / 2;
    if (p < CombinationPanel) {
        std::string title(Data.Description[p].View());
        WriteAtPixel(middle - static_cast<int>(title.size()) / 2, panel.Top - 7, title);
    } else {
        WriteAtPixel(middle - 50, panel.Top - 7, "COMBINATION GRAPH");
    }
    for (int i = 0; i <= 8; ++i)
        WriteAtPixel(panel.Left + i * (layout.PanelWidth / 8) - 5, panel.Bottom + 1, std::to_string(5 * i));
    if (layout.PanelMax[p] >= 1)
        for (int c = 1; c <= layout.PanelMax[p] + 1; ++c)
            WriteAtPixel(panel.Left - 9, panel.Bottom + c * layout.CountStep[p], std::to_string(c));
}

void DrawDayTypeBars(const GraphLayout& layout) {
    for (Int16 t = 1; t <= DayTypeCount; ++t) {
        const GraphPanel& panel = layout.Panel[t];
        for (Int16 j = 1; j <= GraphDays; ++j) {
            int count = Data.GraphCount(j, t);
            if (count <= 0) continue;
            SetFillStyle(DayTypeColour(t));
            int x = panel.Left + j * layout.DayWidth;
            FillBar(x - 2, panel.Bottom + count * layout.CountStep[t], x + 2, panel.Bottom - 2);
        }
    }
}

void DrawCombinationBars(const GraphLayout& layout) {
    const GraphPanel& panel = layout.Panel[CombinationPanel];
    if (layout.PanelMax[CombinationPanel] < 1) return;  // no complete cycle: no scale to stack on
    for (Int16 j = 1; j <= GraphDays; ++j) {
        int y0 = panel.Bottom;
        int x = panel.Left + j * layout.DayWidth;
        for (Int16 t = 1; t <= DayTypeCount; ++t) {
            int y1 = y0 + Data.GraphCount(j, t) * layout.CountStep[CombinationPanel];
            SetFillStyle(DayTypeColour(t));
            if (y1 != y0) FillBar(x - 1, y1 - 2, x + 1, y0 - 3);
            y0 = y1;
        }
    }
}

void DrawPicture(const GraphLayout& layout) {
    SetGraphicsBackground(0);
    for (Int16 p = 1; p <= CombinationPanel; ++p) DrawPanelFrame(layout, p);
    DrawDayTypeBars(layout);
    DrawCombinationBars(layout);
    WriteAtPixel(LargestX() - 40, LargestY() - 100, "Press");
    WriteAtPixel(LargestX() - 40, LargestY() - 92, "any key");
}
}  // namespace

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

void DrawCombinationGraph() {
    OpenGraphicsScreen();
    GraphLayout layout = ComputeGraphLayout(LargestX(), LargestY());
    while (!KeyWaiting()) {
        DrawPicture(layout);
        PresentGraphics();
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
