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
};
// The layout for the tallies in the store.
GraphLayout ComputeGraphLayout(int maxX, int maxY);
