#pragma once
#include <cstdint>
#include <string>
#include <string_view>

constexpr int ScreenColumns = 80;
constexpr int ScreenRows = 25;

struct Cell {
    std::uint8_t ch = ' ';      // code page 437 byte
    std::uint8_t background = 0;  // 0..7, PC order
    bool bright = false;
    bool operator==(const Cell&) const = default;
};

// The 80 x 25 text screen as the program writes it: pure state, no I/O. Positions are
// (column, row) from 1. The cursor never rests past column 80: writing the last column
// moves it to the start of the next row, scrolling at the bottom, as a PC screen does.
class ScreenModel {
public:
    ScreenModel() { ClearScreen(); }

    void ClearScreen();
    void ClearToLineEnd();
    void MoveCursor(int column, int row);
    int CursorColumn() const { return column_; }
    int CursorRow() const { return row_; }
    void HighIntensity() { bright_ = true; }
    void NormalIntensity() { bright_ = false; }
    bool Bright() const { return bright_; }
    void SetBackground(int colour) { background_ = static_cast<std::uint8_t>(colour & 7); }
    int Background() const { return background_; }

    void WriteChar(char ch);
    void WriteText(std::string_view text);
    void WriteLineEnd();
    void WriteInteger(long value, int width);
    void WriteReal(double value, int width, int decimals);

    const Cell& At(int column, int row) const { return cells_[row - 1][column - 1]; }
    // The characters of a row as written, trailing blanks kept; for tests and notices.
    std::string RowText(int row) const;
    // The whole screen as 25 lines, blanks at the end of each line dropped.
    std::string Dump() const;

private:
    void PutGlyph(std::uint8_t ch);
    void ScrollUp();
    Cell Blank() const { return Cell{' ', background_, false}; }

    Cell cells_[ScreenRows][ScreenColumns];
    int column_ = 1;
    int row_ = 1;
    std::uint8_t background_ = 0;
    bool bright_ = false;
};
