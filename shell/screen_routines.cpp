/*
 * Draws the title block and writes highlighted text at a given place, either to stay or for three
 * seconds; both writers return the intensity to normal afterwards.
 */
#include "shell/screen_routines.h"

#include "console/console.h"

void ShowTitle() {
    ClearScreen();
    WriteAt(25, 1, "Lunavue");
    MoveCursor(25, 2);
    WriteText("------------------------------");
}

void WriteAt(int column, int row, std::string_view text) {
    HighIntensity();
    MoveCursor(column, row);
    WriteText(text);
    NormalIntensity();
}

void FlashMessage(std::string_view text, int row) {
    MoveCursor(3, row);
    HighIntensity();
    WriteText(text);
    NormalIntensity();
    Pause(3000);
    MoveCursor(3, row);
    ClearToLineEnd();
}
