#pragma once

// Counts the day types per cycle day into GraphCount.
void TallyDayTypes();
// Shows the six-panel graph until a key is waiting; the key is left for the menu.
void DrawCombinationGraph();
