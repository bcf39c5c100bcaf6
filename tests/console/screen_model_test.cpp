/*
 * Drives a ScreenModel directly, with no terminal attached, and checks the resulting grid of
 * characters, colours and intensity together with the cursor. Each test builds its own model, so a
 * sequence of writes starts from a fresh screen with the cursor at column 1, row 1. Cursor and
 * cell coordinates count from 1, column first, while the strings from RowText are indexed from 0.
 */
#include <gtest/gtest.h>

#include <climits>

#include "console/screen_model.h"

namespace {
std::string Trimmed(const ScreenModel& screen, int row) {
    std::string text = screen.RowText(row);
    // On an all-blank row find_last_not_of returns npos, and npos + 1 wraps to 0, so the whole
    // string is erased and the result is empty.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

TEST(ScreenModelTest, TextWrapsAfterColumn80AndScrollsPastRow25) {
    ScreenModel screen;
    screen.MoveCursor(75, 1);
    screen.WriteText("abcdefgh");
    // Column 75 is index 74. Six letters fill columns 75 to 80, and "gh" lands in columns 1 and 2
    // of the next row, leaving the cursor at column 3.
    EXPECT_EQ(screen.RowText(1).substr(74), "abcdef");
    EXPECT_EQ(Trimmed(screen, 2), "gh");
    EXPECT_EQ(screen.CursorColumn(), 3);
    EXPECT_EQ(screen.CursorRow(), 2);

    // Filling the last cell moves the cursor on at once, which scrolls.
    ScreenModel bottom;
    bottom.MoveCursor(1, 1);
    bottom.WriteText("top");
    bottom.MoveCursor(80, 25);
    bottom.WriteChar('x');
    EXPECT_EQ(Trimmed(bottom, 1), "");
    EXPECT_EQ(bottom.RowText(24).back(), 'x');
    EXPECT_EQ(Trimmed(bottom, 25), "");
    EXPECT_EQ(bottom.CursorColumn(), 1);
    EXPECT_EQ(bottom.CursorRow(), 25);
}

TEST(ScreenModelTest, LineEndsScrollOnlyFromTheLastRow) {
    ScreenModel screen;
    for (int line = 1; line <= 24; ++line) {
        screen.WriteText("line " + std::to_string(line));
        screen.WriteLineEnd();
    }
    EXPECT_EQ(Trimmed(screen, 1), "line 1");
    EXPECT_EQ(screen.CursorRow(), 25);
    screen.WriteText("line 25");
    screen.WriteLineEnd();
    EXPECT_EQ(Trimmed(screen, 1), "line 2");
    EXPECT_EQ(Trimmed(screen, 24), "line 25");
    EXPECT_EQ(Trimmed(screen, 25), "");
}

TEST(ScreenModelTest, ClearingTakesTheCurrentBackgroundAndKeepsTheCursor) {
    ScreenModel screen;
    screen.SetBackground(1);
    screen.ClearScreen();
    EXPECT_EQ(screen.At(80, 25).background, 1);
    EXPECT_EQ(screen.CursorColumn(), 1);

    screen.SetBackground(0);
    screen.WriteText("0123456789");
    screen.MoveCursor(4, 1);
    screen.SetBackground(4);
    screen.ClearToLineEnd();
    // The clear includes the cursor's own cell: column 4 held '3', so only columns 1 to 3 survive.
    EXPECT_EQ(Trimmed(screen, 1), "012");
    EXPECT_EQ(screen.At(4, 1).background, 4);
    EXPECT_EQ(screen.At(3, 1).background, 0);
    EXPECT_EQ(screen.CursorColumn(), 4);
    // Scrolled-in rows take the background in force when they appear.
    screen.MoveCursor(1, 25);
    // Row 25 still has background 1 from the full clear, so finding 4 there shows that the scroll
    // coloured the new row.
    screen.WriteLineEnd();
    EXPECT_EQ(screen.At(1, 25).background, 4);
}

TEST(ScreenModelTest, CellsKeepTheIntensityTheyWereWrittenWith) {
    ScreenModel screen;
    screen.HighIntensity();
    screen.WriteChar('H');
    screen.NormalIntensity();
    screen.WriteChar('e');
    EXPECT_TRUE(screen.At(1, 1).bright);
    EXPECT_FALSE(screen.At(2, 1).bright);
    EXPECT_FALSE(screen.At(3, 1).bright);  // blank, written by the clear
}

// A sign counts towards the width: -42 in width 5 gets two spaces. Reals are rounded before
// padding, so 36.567 becomes the five characters 36.57 plus one space. The LONG_MIN text presumes
// a 64-bit long.
TEST(ScreenModelTest, NumbersAreRightAlignedInTheirField) {
    struct Case {
        const char* what;
        void (*write)(ScreenModel&);
        const char* text;
    } cases[] = {
        {"integer width 2", [](ScreenModel& s) { s.WriteInteger(7, 2); }, " 7"},
        {"integer width 0", [](ScreenModel& s) { s.WriteInteger(123, 0); }, "123"},
        {"integer wider than field", [](ScreenModel& s) { s.WriteInteger(12345, 2); }, "12345"},
        {"negative integer in its field", [](ScreenModel& s) { s.WriteInteger(-42, 5); }, "  -42"},
        {"zero", [](ScreenModel& s) { s.WriteInteger(0, 3); }, "  0"},
        {"the most negative", [](ScreenModel& s) { s.WriteInteger(LONG_MIN, 0); }, "-9223372036854775808"},
        {"real two decimals", [](ScreenModel& s) { s.WriteReal(28.6, 0, 2); }, "28.60"},
        {"real padded", [](ScreenModel& s) { s.WriteReal(36.567, 6, 2); }, " 36.57"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenModel screen;
        c.write(screen);
        std::string expected = c.text;
        // Comparing one cell beyond the text catches surplus digits or padding that a plain prefix
        // match would miss.
        EXPECT_EQ(screen.RowText(1).substr(0, expected.size() + 1), expected + " ");
        EXPECT_EQ(screen.CursorColumn(), static_cast<int>(std::string(c.text).size()) + 1);
    }
}
}  // namespace
