#pragma once
#include <string_view>

#include "core/types.h"

// The PC background colours the screens name.
constexpr Int16 Black = 0;
constexpr Int16 Blue = 1;
constexpr Int16 Green = 2;
constexpr Int16 Cyan = 3;
constexpr Int16 Red = 4;
constexpr Int16 Magenta = 5;
constexpr Int16 Brown = 6;

// Clears the screen and writes the title block.
void ShowTitle();
// Writes text at (column, row) in high intensity; the intensity is normal afterwards and
// the cursor stands right after the text.
void WriteAt(int column, int row, std::string_view text);
// Shows text at column 3 of the row for three seconds, then clears the row from there.
void FlashMessage(std::string_view text, int row);
// Writes text at the cursor, cut at the screen's right edge: a description read from a
// file may be far longer than the row and must never run into the rows below.
void WriteWithinRow(std::string_view text);

// A letter key in upper case; every other key unchanged.
char UpperCase(char key);
// Waits for Y or N in either case and returns it in upper case; every other key is
// passed over without a sign.
char ReadYesNo();
