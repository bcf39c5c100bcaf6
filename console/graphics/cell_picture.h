#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "console/graphics/picture.h"

// A picture folded onto a terminal's character cells: each cell shows the colours of its
// four quarters with a block character (two colours at most, a foreground and a
// background), and the picture's texts stand in it as real characters at the cells that
// their pixel positions fall on.
struct CellGlyph {
    char32_t ch = U' ';
    std::uint8_t foreground = 0;
    std::uint8_t background = 0;
    bool operator==(const CellGlyph&) const = default;
};

struct CellPicture {
    int columns = 0;
    int rows = 0;
    std::vector<CellGlyph> cells;  // row by row
    const CellGlyph& At(int column, int row) const { return cells[static_cast<size_t>(row) * columns + column]; }
    CellGlyph& At(int column, int row) { return cells[static_cast<size_t>(row) * columns + column]; }
    // The characters of one row, as UTF-8.
    std::string RowText(int row) const;
};

// The colour a quarter cell shows: of the pixels in its box, the most frequent colour other
// than the background when it covers at least a third of the box, else the background.
// A line three pixels wide thus shows in the cells it passes, and in one quarter only
// where it runs along the border of two; a stray pixel does not show.
std::uint8_t BoxColour(const Canvas& canvas, int x0, int y0, int x1, int y1, std::uint8_t background);

// In monochrome the quarters are drawn or not, and a cell filled by one colour shows its shade.
CellPicture FoldPicture(const Picture& picture, int columns, int rows, bool colour);
// What draws the cells from the terminal's top-left corner: SGR colours (none in
// monochrome) and UTF-8 characters, every cell but the bottom-right one written so that
// nothing scrolls.
std::string EncodeCells(const CellPicture& cells, bool colour);
