#include "graphs/combination_graph.h"

// The graph arrives with the graphics screen; until then V returns at once.
void TallyDayTypes() {}
void DrawCombinationGraph() {}
