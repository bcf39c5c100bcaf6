/*
 * Starts the program, shows the opening pages and then runs the menu until the user quits.
 * RunLunavue sets up graphics, passphrase prompts and empty records before the first page, and
 * goes on to the menu only if the start text passed its test. RunMainLoop redraws the title and
 * menu after each action, because the actions take over the screen.
 */
#include "shell/program.h"

#include <cstring>

#include "console/console.h"
#include "core/store.h"
#include "entry/data_entry.h"
#include "entry/data_file.h"
#include "entry/get_data.h"
#include "graphs/combination_graph.h"
#include "results/results_screen.h"
#include "screens/screen_routines.h"
#include "screens/text_pages.h"
#include "shell/graphics_startup.h"

namespace {
constexpr char MenuLetters[] = "HDEGRPVQ";

const char* const MenuLines[] = {
    "  <D>escription of program",
    "  <E>nter completely new data on previous menstruation cycles",
    "  <G>et existing data from disk file ",
    "  <R>evise data from disk or previously entered.",
    "  <P>rocess data",
    "  <V>iew graphs of day types",
    "  <Q>uit",
};

// strchr also finds the terminating zero, so a zero key has to be ruled out first.
bool IsMenuLetter(char key) { return key != 0 && std::strchr(MenuLetters, key) != nullptr; }

void CarryOut(char choice) {
    switch (choice) {
        case 'H': ShowTextPage("help.txt", 1); break;
        case 'D': ShowTextPage("lunavue.txt", 1); break;
        case 'E': EnterNewData(); break;
        case 'G': GetDataFromDisk(); break;
        case 'R': EnterData(); break;
        case 'P': ProcessData(); break;
        case 'V': ViewGraphs(); break;
        default: break;
    }
}
}  // namespace

void DrawMenu() {
    MoveCursor(3, 5);
    WriteText("<H>elp");
    int row = 7;
    for (const char* line : MenuLines) {
        MoveCursor(1, row);
        WriteText(line);
        row += 2;
    }
    MoveCursor(1, 22);
    WriteText("   > ");
    // Writes the letters again in high intensity over those in the menu lines. Letter i goes to
    // row 2i + 3, so H lands on row 5 and Q on row 19; the order of MenuLetters must therefore
    // follow the order of the lines.
    for (int i = 1; i <= 8; ++i) WriteAt(4, 2 * i + 3, std::string_view(&MenuLetters[i - 1], 1));
}

char ShowMenu() {
    DrawMenu();
    MoveCursor(4, 22);
    char choice;
    do choice = UpperCase(ReadKey());
    while (!IsMenuLetter(choice));
    NormalIntensity();
    return choice;
}

int RunLunavue(std::string_view initialFile) {
    RegisterGraphics();
    AskPassphrasesOnScreen();
    // ShowTextPage can only clear this flag, so it has to be true before the start text is shown.
    Data.StartTextOk = true;
    ClearScreen();
    ClearData();
    ShowTextPage("start2.txt", 0);
    ShowTextPage("page2.txt", 1);
    if (!Data.StartTextOk) return 0;
    if (!initialFile.empty()) {
        // As if the name had been typed after G at the menu.
        ShowTitle();
        DrawMenu();
        GetNamedFile(initialFile);
    }
    RunMainLoop();
    return 0;
}

void RunMainLoop() {
    for (;;) {
        ShowTitle();
        Data.MenuChoice = ShowMenu();
        // If quitting is declined, Q reaches CarryOut, which does nothing with it, and the menu is
        // drawn again.
        if (Data.MenuChoice == 'Q' && ConfirmQuit()) return;
        CarryOut(Data.MenuChoice);
    }
}
