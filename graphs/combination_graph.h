#pragma once
#include "core/types.h"

// Shows the six-panel graph until a key is waiting; the key is left for the menu.
void DrawCombinationGraph();
// V: tallies the day types and shows the graph, or says that there are not enough day
// types; returns once a key is waiting, which is left for the menu.
void ViewGraphs();

// A panel in pixels: Left is the x of its y axis, Bottom the y of its x axis.
struct GraphPanel {
    Int16 Left = 0;
    Int16 Top = 0;
    Int16 Right = 0;
    Int16 Bottom = 0;
};

// Where everything of the graph goes on a screen whose largest x and y are given.
// Panels 1..5 belong to the day types, panel 6 stacks them; index 0 is unused.
struct GraphLayout {
    GraphPanel Panel[7];
    Int16 PanelWidth = 0;
    Int16 PanelRise = 0;  // negative: counts are drawn upwards
    Int16 DayWidth = 0;
    Int16 PanelMax[7] = {};
    Int16 CountStep[7] = {};  // only set where PanelMax is at least 1
    // How many canvas pixels a pixel of text covers as shown (ShownTextZoom): above 1 the
    // picture is shown smaller and its texts keep their size, so the panels leave them
    // more room.
    double TextZoom = 1.0;
    // On a display that shows its texts as characters the panels stand on its cells: each
    // x axis has a row of its own with PlotRows rows for the bars above it and the title's
    // row above those, and each y axis a column of its own with LabelWidth columns for
    // the counts before it.
    bool OnCells = false;
    Int16 AxisRow[7] = {};
    Int16 PlotRows[7] = {};
    Int16 AxisColumn[7] = {};
    Int16 LabelWidth = 0;
};
// The layout for the tallies in the store.
GraphLayout ComputeGraphLayout(int maxX, int maxY);
// The layout for the open graphics screen: the panels on its character cells when its
// display shows texts as characters; otherwise ComputeGraphLayout's, with the panels
// drawn in where the counts, the day labels or the titles as shown need more room.
GraphLayout ComputeCharacterLayout(int maxX, int maxY);
// The panels and their bars on the open graphics screen, without the prompt: the graph
// as a file of it shows it. The day types must have been tallied.
void DrawCombinationPicture(const GraphLayout& layout);
// The y of the top of a bar of count in panel p: whole rows of cells on a display of
// characters, where a count of one or more takes at least one row.
int CountTop(const GraphLayout& layout, Int16 p, int count);
