#include "console/graphics/display_modes.h"

#include <cstring>

// The cell modes are sized so that one cell covers about 8 x 8 canvas pixels: the graph's
// text, 7 pixels high, then takes one row of characters, and its panels keep room for
// bars between the axes.
const DisplayMode DisplayModes[DisplayModeCount] = {
    {"EGA-VGA", 640, 480, DisplayKind::KittyImage, 0, 0},    {"AT&T", 640, 480, DisplayKind::SixelImage, 0, 0},
    {"PC-3720", 720, 350, DisplayKind::ColourCells, 90, 44}, {"CGA", 640, 200, DisplayKind::ColourCells, 0, 0},
    {"Hercules", 720, 348, DisplayKind::MonoCells, 0, 0},
};

const DisplayMode* DisplayModeByName(const char* driver) {
    if (driver == nullptr) return nullptr;
    for (const DisplayMode& mode : DisplayModes)
        if (std::strcmp(mode.driver, driver) == 0) return &mode;
    return nullptr;
}

bool ShowsTextAsCharacters(const DisplayMode& mode) {
    return mode.kind == DisplayKind::ColourCells || mode.kind == DisplayKind::MonoCells;
}

namespace {
bool CanShow(const DisplayMode& mode, const TerminalAnswers& answers, bool isTerminal, int columns, int rows,
             bool colour, bool marks) {
    if (!colour && mode.kind != DisplayKind::MonoCells) return false;
    if (marks && (mode.kind == DisplayKind::KittyImage || mode.kind == DisplayKind::SixelImage)) return false;
    switch (mode.kind) {
        case DisplayKind::KittyImage:
            return isTerminal && answers.kittyImages;
        case DisplayKind::SixelImage:
            return isTerminal && answers.sixel;
        case DisplayKind::ColourCells:
            // Output that is no terminal gets no colours.
            return isTerminal && columns >= mode.minColumns && rows >= mode.minRows;
        case DisplayKind::MonoCells:
            return true;
    }
    return false;
}
}  // namespace

const DisplayMode* ChooseDisplay(const TerminalAnswers& answers, bool isTerminal, int columns, int rows,
                                 bool (*isRegistered)(const char* driver), bool colour, bool marks) {
    for (const DisplayMode& mode : DisplayModes)
        if (CanShow(mode, answers, isTerminal, columns, rows, colour, marks) && isRegistered(mode.driver))
            return &mode;
    return nullptr;
}
