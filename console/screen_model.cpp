#include "console/screen_model.h"

#include <cstdio>
#include <cstring>

void ScreenModel::ClearScreen() {
    // One row cell by cell, the others copied from it: every title and page clears the
    // whole screen first.
    const Cell blank = Blank();
    for (auto& cell : cells_[0]) cell = blank;
    for (int row = 1; row < ScreenRows; ++row) std::memcpy(cells_[row], cells_[0], sizeof cells_[0]);
    column_ = 1;
    row_ = 1;
}

void ScreenModel::ClearToLineEnd() {
    const Cell blank = Blank();
    for (int column = column_; column <= ScreenColumns; ++column) cells_[row_ - 1][column - 1] = blank;
}

void ScreenModel::MoveCursor(int column, int row) {
    if (column < 1) column = 1;
    if (column > ScreenColumns) column = ScreenColumns;
    if (row < 1) row = 1;
    if (row > ScreenRows) row = ScreenRows;
    column_ = column;
    row_ = row;
}

void ScreenModel::ScrollUp() {
    std::memmove(&cells_[0][0], &cells_[1][0], sizeof(cells_[0]) * (ScreenRows - 1));
    for (auto& cell : cells_[ScreenRows - 1]) cell = Blank();
}

void ScreenModel::WriteLineEnd() {
    column_ = 1;
    if (row_ == ScreenRows)
        ScrollUp();
    else
        ++row_;
}

void ScreenModel::PutGlyph(std::uint8_t ch) {
    cells_[row_ - 1][column_ - 1] = Cell{ch, background_, bright_};
    if (column_ < ScreenColumns)
        ++column_;
    else
        WriteLineEnd();
}

void ScreenModel::WriteChar(char ch) {
    switch (static_cast<std::uint8_t>(ch)) {
        case 7:  // bell: the screen stays as it is
            return;
        case 8:
            if (column_ > 1) --column_;
            return;
        case 10:  // a bare line feed ends the line, so pages edited on any system read right
            WriteLineEnd();
            return;
        case 13:
            column_ = 1;
            return;
        default:
            PutGlyph(static_cast<std::uint8_t>(ch));
    }
}

void ScreenModel::WriteText(std::string_view text) {
    for (char ch : text) WriteChar(ch);
}

// By hand rather than by snprintf: the calendar writes every day's number this way each
// time it draws, and a formatted print costs far more than the digits.
void ScreenModel::WriteInteger(long value, int width) {
    char digits[24];
    int count = 0;
    unsigned long magnitude = value < 0 ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) digits[count++] = '-';
    for (int pad = count; pad < width; ++pad) WriteChar(' ');
    while (count > 0) WriteChar(digits[--count]);
}

void ScreenModel::WriteReal(double value, int width, int decimals) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%*.*f", width, decimals, value);
    WriteText(buffer);
}

std::string ScreenModel::RowText(int row) const {
    std::string text;
    for (const Cell& cell : cells_[row - 1]) text += static_cast<char>(cell.ch);
    return text;
}

std::string ScreenModel::Dump() const {
    std::string out;
    for (int row = 1; row <= ScreenRows; ++row) {
        std::string line = RowText(row);
        line.erase(line.find_last_not_of(' ') + 1);
        out += line;
        out += '\n';
    }
    return out;
}
