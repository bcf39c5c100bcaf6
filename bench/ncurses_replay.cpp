// For the benchmark's comparison: lets ncurses draw the screens the program drew, each
// after the one before, on its terminal. Reads snapshots (bench/snapshot.h) from
// descriptor 3 until its end; after each, refreshes and writes the marker SnapshotDone.
// The colours are the program's in this terminal: at 256 colours the same indices. A blank
// shows its background alone, and it is drawn in the intensity a careful curses program
// would give it, one that costs ncurses no change that nobody would see (RowIntensities).
#ifndef _XOPEN_SOURCE_EXTENDED
#define _XOPEN_SOURCE_EXTENDED 1
#endif
#include <curses.h>
#include <unistd.h>

#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "bench/snapshot.h"
#include "console/cp437.h"
#include "console/terminal_profile.h"

namespace {

bool ReadAll(int fd, char* buffer, int length) {
    while (length > 0) {
        ssize_t count = read(fd, buffer, static_cast<size_t>(length));
        if (count <= 0) return false;
        buffer += count;
        length -= static_cast<int>(count);
    }
    return true;
}

// The colour number at the end of SGR parameters such as "48;5;19" or "37".
int LastNumber(const std::string& sgr) {
    size_t at = sgr.rfind(';');
    return std::atoi(sgr.c_str() + (at == std::string::npos ? 0 : at + 1));
}

constexpr int AnsiOfPc[8] = {COLOR_BLACK, COLOR_BLUE, COLOR_GREEN, COLOR_CYAN,
                             COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

short PairOf(int background, bool bright) { return static_cast<short>(1 + (bright ? 8 : 0) + (background & 7)); }

void MakePairs() {
    start_color();
    const TerminalProfile profile = ProfileFrom(nullptr, std::getenv("TERM"), nullptr, nullptr, "UTF-8");
    for (int bright = 0; bright < 2; ++bright)
        for (int background = 0; background < 8; ++background) {
            short foreground, back;
            if (COLORS >= 256) {
                foreground = static_cast<short>(LastNumber(SgrTextForeground(bright != 0, profile)));
                back = static_cast<short>(LastNumber(SgrColour(background, true, ColourDepth::Indexed256)));
            } else {
                foreground = static_cast<short>(bright != 0 && COLORS >= 16 ? 15 : COLOR_WHITE);
                back = static_cast<short>(AnsiOfPc[background]);
            }
            init_pair(PairOf(background, bright != 0), foreground, back);
        }
}

// A cell that shows nothing but its background: its foreground is never seen.
bool ShowsBlank(char ch) { return Cp437ToUnicode(static_cast<std::uint8_t>(ch)) == u' '; }

// The intensities of a row of snapshot cells. A blank takes the pen ncurses holds when it
// comes to it: that of the cell before it on the row; before the row's first cell to be
// seen, that cell's, so that the pen is set once for both; in a row with nothing to be
// seen, the one the row before ended in (plain at the top, as a clear leaves it). Blanks
// kept as the screen before had them were tried: they break ncurses' runs and cost more.
void RowIntensities(const char* cells, bool& pen, bool (&bright)[ScreenColumns]) {
    for (int column = 0; column < ScreenColumns; ++column)
        if (!ShowsBlank(cells[3 * column])) {
            pen = cells[3 * column + 2] != 0;
            break;
        }
    for (int column = 0; column < ScreenColumns; ++column) {
        if (!ShowsBlank(cells[3 * column])) pen = cells[3 * column + 2] != 0;
        bright[column] = pen;
    }
}

}  // namespace

int main() {
    std::setlocale(LC_ALL, "");
    initscr();
    raw();
    noecho();
    MakePairs();
    char snapshot[SnapshotBytes];
    while (ReadAll(3, snapshot, SnapshotBytes)) {
        const char* cell = snapshot;
        bool pen = false;
        for (int row = 0; row < ScreenRows; ++row) {
            bool intensities[ScreenColumns];
            RowIntensities(cell, pen, intensities);
            for (int column = 0; column < ScreenColumns; ++column, cell += 3) {
                const bool bright = intensities[column];
                wchar_t text[2] = {static_cast<wchar_t>(Cp437ToUnicode(static_cast<std::uint8_t>(cell[0]))), 0};
                cchar_t shown;
                const attr_t attributes = bright && COLORS < 16 ? A_BOLD : A_NORMAL;
                setcchar(&shown, text, attributes, PairOf(cell[1], bright), nullptr);
                mvadd_wch(row, column, &shown);  // the last cell cannot move the cursor on: ERR, but it is placed
            }
        }
        move(cell[1] - 1, cell[0] - 1);
        refresh();
        if (write(STDOUT_FILENO, SnapshotDone, sizeof SnapshotDone - 1) < 0) break;
    }
    endwin();
    return 0;
}
