#pragma once
#include <cstdint>

#include "console/screen_model.h"

// Which rows of the model a window shows, from its top. A window of the model's 25 rows
// or more shows them all. One of 24 or 23 rows leaves out, screen by screen, rows that
// show nothing at that moment (blanks on the screen's own background), so that a page's
// heading and its prompt stay where the user looks for them:
//   - first the blank rows below everything shown, since leaving them out moves nothing;
//   - then a blank row of the longest run of them, the lowest of equals, so that a gap
//     between paragraphs narrows before any gap closes;
//   - the cursor's row last of all blank rows, since the user types there.
// At 24 rows a screen with no blank row leaves out the row holding the least, never its
// first or last row holding anything nor the cursor's row. At 23 rows a screen with fewer
// than two blank rows does not fit: the window has to grow for it.
struct RowView {
    static constexpr int LeastRows = ScreenRows - 2;

    int rows = ScreenRows;  // terminal rows in use
    bool fits = true;
    std::uint8_t modelRow[ScreenRows] = {};  // by terminal row from 1: the model row it shows

    static RowView All();
    int ModelRow(int terminalRow) const { return modelRow[terminalRow - 1]; }
    // The terminal row that shows this model row; for a row left out, the one that shows
    // the next row below it (or the last terminal row).
    int TerminalRow(int row) const;
    bool operator==(const RowView&) const = default;
};

// The view of the model for a window of windowRows rows. Below LeastRows it never fits.
RowView ChooseRowView(const ScreenModel& model, int windowRows);
