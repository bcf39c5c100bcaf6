#pragma once

// The whole program from start-up to its end; returns the exit code.
int RunLunavue();
// Draws the menu under the title and returns an accepted letter, upper case.
char ShowMenu();
// The menu loop on the records in memory, until Q.
void RunMainLoop();
