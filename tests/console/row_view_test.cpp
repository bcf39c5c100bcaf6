#include "console/row_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/screen_model.h"

namespace {

// A screen as the text pages and the menu write it: lines from row 1 ("" for a blank
// row) on the background, a prompt on row 25 or none, the cursor where given.
struct Screen {
    std::vector<std::string> lines;
    int background = 0;
    const char* prompt = "Press Return";  // at (30, 25); nullptr: row 25 stays blank
    int cursorColumn = 42;
    int cursorRow = 25;
    int barRow = 0;  // a row of blanks in blue: a bar, not a gap
};

ScreenModel Draw(const Screen& screen) {
    ScreenModel model;
    model.SetBackground(screen.background);
    model.ClearScreen();
    model.HighIntensity();
    for (size_t i = 0; i < screen.lines.size(); ++i) {
        model.MoveCursor(1, static_cast<int>(i) + 1);
        model.WriteText(screen.lines[i]);
    }
    if (screen.barRow != 0) {
        model.SetBackground(1);
        model.MoveCursor(1, screen.barRow);
        model.ClearToLineEnd();
    }
    if (screen.prompt != nullptr) {
        model.MoveCursor(30, 25);
        model.WriteText(screen.prompt);
    }
    model.MoveCursor(screen.cursorColumn, screen.cursorRow);
    return model;
}

// Text on every row but those given, which stay blank.
std::vector<std::string> RowsBlankAt(std::vector<int> blank, int lastRow = 24) {
    std::vector<std::string> lines;
    for (int row = 1; row <= lastRow; ++row) {
        bool isBlank = false;
        for (int b : blank) isBlank = isBlank || b == row;
        lines.push_back(isBlank ? "" : row == 1 ? " HEADING" : " a line of text on row " + std::to_string(row));
    }
    return lines;
}

std::vector<int> LeftOut(const RowView& view) {
    std::vector<int> rows;
    int shown = 0;
    for (int row = 1; row <= ScreenRows; ++row) {
        if (shown < view.rows && view.ModelRow(shown + 1) == row)
            ++shown;
        else
            rows.push_back(row);
    }
    return rows;
}

TEST(RowView, AShortWindowLeavesOutBlankRowsAndKeepsHeadingAndPrompt) {
    // The menu: its first text on row 1, blanks between the entries, two at its end.
    std::vector<std::string> menu = {"   Lunavue", "   ------", "", ""};
    for (int entry = 0; entry < 8; ++entry) menu.insert(menu.end(), {"  <X>entry", ""});
    menu.insert(menu.end(), {"", "   Filename: try", "", "  File has been retrieved successfully."});
    Screen barColour = {RowsBlankAt({10, 12})};
    barColour.barRow = 10;
    struct Case {
        const char* what;
        Screen screen;
        int windowRows;
        bool fits;
        std::vector<int> leftOut;
        int cursorRow;  // on the terminal
    } cases[] = {
        {"gaps of one row: the lowest", {RowsBlankAt({5, 11, 17}), 1}, 24, true, {17}, 24},
        {"gaps of one row, two rows short: the two lowest", {RowsBlankAt({5, 11, 17}), 1}, 23, true, {11, 17}, 23},
        {"a gap of two narrows before one of one closes", {RowsBlankAt({4, 9, 10})}, 24, true, {10}, 24},
        {"then one closes, the lower", {RowsBlankAt({4, 9, 10})}, 23, true, {9, 10}, 23},
        {"the blank rows at the end first: nothing moves", {menu, 0, nullptr, 4, 22}, 24, true, {25}, 22},
        {"then the lowest of the longest gap", {menu, 0, nullptr, 4, 22}, 23, true, {21, 25}, 21},
        {"the cursor's blank row last", {RowsBlankAt({10, 20}), 0, "Press Return", 5, 20}, 24, true, {10}, 19},
        {"the cursor's blank row when no other is left: the cursor on the row below",
         {RowsBlankAt({10, 20}), 0, "Press Return", 5, 20},
         23,
         true,
         {10, 20},
         19},
        {"no blank row: the row holding the least, not the heading nor the prompt",
         [] {
             Screen page{RowsBlankAt({}), 1};
             page.lines[1] = " H  This help.";
             return page;
         }(),
         24,
         true,
         {2},
         24},
        {"no blank row, two rows short: it does not fit", {RowsBlankAt({}), 1}, 23, false, {}, 0},
        {"one blank row, two rows short: it does not fit", {RowsBlankAt({8}), 1}, 23, false, {}, 0},
        {"a row of blanks in another colour is not blank", barColour, 23, false, {}, 0},
        {"a row of blanks in another colour is not blank, one row short", barColour, 24, true, {12}, 24},
        {"the whole screen in a window of 25", {RowsBlankAt({5, 11})}, 25, true, {}, 25},
        {"the whole screen in a taller window", {RowsBlankAt({5, 11})}, 40, true, {}, 25},
        {"22 rows never fit", {RowsBlankAt({5, 6, 7, 11})}, 22, false, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ScreenModel model = Draw(c.screen);
        const RowView view = ChooseRowView(model, c.windowRows);
        EXPECT_EQ(view.fits, c.fits);
        if (!c.fits) continue;
        EXPECT_EQ(LeftOut(view), c.leftOut);
        EXPECT_EQ(view.rows, c.windowRows < ScreenRows ? c.windowRows : ScreenRows);
        EXPECT_EQ(view.TerminalRow(model.CursorRow()), c.cursorRow);
        if (c.screen.lines[0].empty()) continue;
        EXPECT_EQ(view.ModelRow(1), 1) << "the first row, a heading, stays on top";
    }
}

// The view is the screen's own, not what came before it: a row that fills moves the gap
// left out elsewhere, and one that empties again brings the first view back.
TEST(RowView, TheViewFollowsTheScreenFromPresentToPresent) {
    Screen page{RowsBlankAt({6, 7, 15})};
    ScreenModel model = Draw(page);
    EXPECT_EQ(LeftOut(ChooseRowView(model, 24)), std::vector<int>{7});
    model.MoveCursor(2, 7);
    model.WriteText("typed");
    EXPECT_EQ(LeftOut(ChooseRowView(model, 24)), std::vector<int>{15});
    model.MoveCursor(1, 7);
    model.ClearToLineEnd();
    model.MoveCursor(42, 25);
    EXPECT_EQ(LeftOut(ChooseRowView(model, 24)), std::vector<int>{7});
}

}  // namespace
