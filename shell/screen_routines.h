#pragma once
#include <string_view>

// Clears the screen and writes the title block.
void ShowTitle();
// Writes text at (column, row) in high intensity; the intensity is normal afterwards and
// the cursor stands right after the text.
void WriteAt(int column, int row, std::string_view text);
// Shows text at column 3 of the row for three seconds, then clears the row from there.
void FlashMessage(std::string_view text, int row);
