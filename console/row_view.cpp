#include "console/row_view.h"

namespace {

bool ShowsNoCharacter(const Cell& cell) { return cell.ch == ' ' || cell.ch == 0; }

// The background most cells have: the screen's own, which a blank row shows.
std::uint8_t Ground(const ScreenModel& model) {
    int counts[8] = {};
    for (int row = 1; row <= ScreenRows; ++row)
        for (int column = 1; column <= ScreenColumns; ++column) ++counts[model.At(column, row).background & 7];
    std::uint8_t ground = 0;
    for (std::uint8_t colour = 1; colour < 8; ++colour)
        if (counts[colour] > counts[ground]) ground = colour;
    return ground;
}

// The cells of a row that show anything against the ground: a character, or another
// colour. (High intensity shows on no blank.)
int Content(const ScreenModel& model, int row, std::uint8_t ground) {
    int count = 0;
    for (int column = 1; column <= ScreenColumns; ++column) {
        const Cell& cell = model.At(column, row);
        if (!ShowsNoCharacter(cell) || cell.background != ground) ++count;
    }
    return count;
}

// What is known of the rows while they are chosen; rows from 1.
struct Rows {
    int content[ScreenRows + 1] = {};
    bool leftOut[ScreenRows + 1] = {};
    int firstUsed = 0;  // the first and last rows that hold anything; 0 when none does
    int lastUsed = 0;
    int cursorRow = 0;

    bool Blank(int row) const { return row >= 1 && row <= ScreenRows && content[row] == 0 && !leftOut[row]; }

    // The blank rows next to each other that this one is part of, itself included.
    int RunLength(int row) const {
        int top = row;
        while (Blank(top - 1)) --top;
        int bottom = row;
        while (Blank(bottom + 1)) ++bottom;
        return bottom - top + 1;
    }

    // The blank row to leave out next (see RowView), 0 when none is left.
    int NextBlank() const {
        int best = 0;
        auto better = [&](int row) {
            const bool cursor = row == cursorRow, bestCursor = best == cursorRow;
            if (cursor != bestCursor) return bestCursor;
            const bool trailing = row > lastUsed, bestTrailing = best > lastUsed;
            if (trailing != bestTrailing) return trailing;
            const int run = RunLength(row), bestRun = RunLength(best);
            if (run != bestRun) return run > bestRun;
            return row > best;
        };
        for (int row = 1; row <= ScreenRows; ++row)
            if (Blank(row) && (best == 0 || better(row))) best = row;
        return best;
    }

    // The row holding the least, of those a page cannot do without the least: never its
    // first or last used row (a heading, a prompt) nor the cursor's. The lowest of equals.
    int Least() const {
        int best = 0;
        for (int row = 1; row <= ScreenRows; ++row) {
            if (leftOut[row] || row == firstUsed || row == lastUsed || row == cursorRow) continue;
            if (best == 0 || content[row] <= content[best]) best = row;
        }
        return best;
    }
};

}  // namespace

RowView RowView::All() {
    RowView view;
    for (int row = 1; row <= ScreenRows; ++row) view.modelRow[row - 1] = static_cast<std::uint8_t>(row);
    return view;
}

int RowView::TerminalRow(int row) const {
    for (int terminalRow = 1; terminalRow <= rows; ++terminalRow)
        if (modelRow[terminalRow - 1] >= row) return terminalRow;
    return rows;
}

RowView ChooseRowView(const ScreenModel& model, int windowRows) {
    RowView view = RowView::All();
    if (windowRows >= ScreenRows) return view;
    if (windowRows < RowView::LeastRows) {
        view.fits = false;
        return view;
    }
    Rows rows;
    const std::uint8_t ground = Ground(model);
    for (int row = 1; row <= ScreenRows; ++row) {
        rows.content[row] = Content(model, row, ground);
        if (rows.content[row] == 0) continue;
        if (rows.firstUsed == 0) rows.firstUsed = row;
        rows.lastUsed = row;
    }
    rows.cursorRow = model.CursorRow();
    int toLeave = ScreenRows - windowRows;
    for (; toLeave > 0; --toLeave) {
        const int row = rows.NextBlank();
        if (row == 0) break;
        rows.leftOut[row] = true;
    }
    // One row short, every screen is shown, without the least of it.
    if (toLeave == 1 && windowRows == ScreenRows - 1) {
        rows.leftOut[rows.Least()] = true;
        toLeave = 0;
    }
    view.fits = toLeave == 0;
    view.rows = 0;
    for (int row = 1; row <= ScreenRows; ++row)
        if (!rows.leftOut[row]) view.modelRow[view.rows++] = static_cast<std::uint8_t>(row);
    for (int row = view.rows; row < ScreenRows; ++row) view.modelRow[row] = 0;
    return view;
}
