/*
 * Small helpers on top of the console for titles, highlighted or passing messages and single-key
 * answers; those that raise the intensity set it back to normal before they return.
 */
#include "screens/screen_routines.h"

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

void WriteWithinRow(std::string_view text) {
    // The cursor's own cell is free too, hence the 1: with 80 columns and the cursor at 71, ten
    // characters fit.
    size_t room = static_cast<size_t>(ScreenColumns - CursorColumn() + 1);
    WriteText(text.substr(0, room));
}

char UpperCase(char key) { return (key >= 'a' && key <= 'z') ? static_cast<char>(key - 'a' + 'A') : key; }

char ReadYesNo() {
    char answer;
    do answer = UpperCase(ReadKey());
    while (answer != 'Y' && answer != 'N');
    return answer;
}
