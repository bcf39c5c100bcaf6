#pragma once

#include <string_view>

// The whole program from start-up to its end; returns the exit code. A file named on
// the command line is loaded once the menu stands, as the G entry loads it.
int RunLunavue(std::string_view initialFile = {});
// Draws the menu under the title.
void DrawMenu();
// Draws the menu under the title and returns an accepted letter, upper case.
char ShowMenu();
// The menu loop on the records in memory, until Q (which asks first while records
// entered or changed since the last load or save are in memory).
void RunMainLoop();
