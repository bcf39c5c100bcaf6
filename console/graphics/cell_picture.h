#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "console/graphics/picture.h"
#include "console/terminal_profile.h"

// A picture folded onto a terminal's character cells. A cell shows one colour as its
// background: a blank in a background colour fills the cell exactly in every terminal and
// font, where a block character drawn from a font may leave gaps (st draws its full and
// half blocks shorter than the cell) or be missing (the Linux console's font has no
// quadrants). The lines along the axes are drawn with line characters, and the
// picture's texts stand in it as real characters at the cells that their pixel
// positions fall on.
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

// How the cells are written: in colour, as SGR colours at the terminal's depth, or not at
// all (output that is no terminal), and in printable ASCII only where the locale's
// character set is not UTF-8.
struct CellStyle {
    bool colour = true;
    ColourDepth depth = ColourDepth::Ansi16;
    bool ascii = false;
    // The colours sent from the 256 at sixteen colours (TerminalProfile::from256), as the
    // text screens send them.
    std::uint16_t from256 = 0;
    // In colour too a filled cell shows its colour's shade character, in black on the
    // colour, so that fills that differ only in a hue some eyes mix up stay apart.
    bool marks = false;
};

// The cell of a pixel, and the first pixel of a cell, along an edge of pixels that is
// folded onto cells: pixel p lies in cell p * cells / pixels, rounded down.
int CellOfPixel(int pixel, int pixels, int cells);
int FirstPixelOfCell(int cell, int pixels, int cells);

// The colour a cell shows: when the colours other than the background cover at least
// half of its box, the most frequent of them, else the background. A bar drawn from one
// cell border to another thus fills its cells, and the end of one that is not falls on
// the nearest border; a stroke thinner than half a cell does not show.
std::uint8_t BoxColour(const Canvas& canvas, int x0, int y0, int x1, int y1, std::uint8_t background);

// In monochrome a cell filled by a colour shows that colour's shade character.
CellPicture FoldPicture(const Picture& picture, int columns, int rows, const CellStyle& style);
// What draws the cells from the terminal's top-left corner: SGR colours (none in
// monochrome) and UTF-8 characters, every cell but the bottom-right one written so that
// nothing scrolls.
std::string EncodeCells(const CellPicture& cells, const CellStyle& style);
