#pragma once
// One screen as the benchmark hands it to the ncurses replayer: for each of the 25 rows
// of 80 cells its code page 437 byte, background (0..7) and intensity (0 or 1), then the
// cursor's column and row.
#include <cstdint>
#include <string>

#include "console/screen_model.h"

constexpr int SnapshotBytes = ScreenRows * ScreenColumns * 3 + 2;

inline std::string SnapshotOf(const ScreenModel& model) {
    std::string bytes;
    bytes.reserve(SnapshotBytes);
    for (int row = 1; row <= ScreenRows; ++row)
        for (int column = 1; column <= ScreenColumns; ++column) {
            const Cell& cell = model.At(column, row);
            bytes += static_cast<char>(cell.ch);
            bytes += static_cast<char>(cell.background);
            bytes += static_cast<char>(cell.bright ? 1 : 0);
        }
    bytes += static_cast<char>(model.CursorColumn());
    bytes += static_cast<char>(model.CursorRow());
    return bytes;
}

// What the replayer writes to its terminal after each screen, so that the benchmark knows
// where that screen's bytes end: an application program command, which terminals ignore.
constexpr char SnapshotDone[] = "\x1b_lunavue snapshot done\x1b\\";
