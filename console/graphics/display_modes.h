#pragma once
#include "console/graphics/terminal_replies.h"

// The displays the graphics screen can be shown on, one per display driver name. Each
// is a graphics mode of its own size; the picture drawn on its canvas is then shown as a
// pixel image or folded onto the terminal's character cells.
enum class DisplayKind { KittyImage, SixelImage, ColourCells, MonoCells };

struct DisplayMode {
    const char* driver;
    int width;
    int height;
    DisplayKind kind;
    // A cell display needs a terminal of at least this many cells.
    int minColumns;
    int minRows;
};

constexpr int DisplayModeCount = 5;
// In the order of preference: the first whose terminal can show it wins.
extern const DisplayMode DisplayModes[DisplayModeCount];

const DisplayMode* DisplayModeByName(const char* driver);
bool ShowsTextAsCharacters(const DisplayMode& mode);

// The best display for a terminal among those for which isRegistered says yes; nullptr
// when none is. Without colour only the monochrome cells will do; where marks are asked
// for (TerminalProfile::marks) a picture, which can tell its bars apart by colour alone,
// gives way to the cells, which hatch them.
const DisplayMode* ChooseDisplay(const TerminalAnswers& answers, bool isTerminal, int columns, int rows,
                                 bool (*isRegistered)(const char* driver), bool colour = true,
                                 bool marks = false);
