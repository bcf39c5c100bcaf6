#include "console/graphics/cell_picture.h"

#include <algorithm>

#include "console/palette.h"
#include "console/graphics/stroke_font.h"
#include "core/utf8.h"

namespace {
// The character a monochrome cell filled by a colour shows: three shades and two other
// patterns for the colours that fills use most, so that fills side by side stay apart,
// and a triangle for light green, the chart's high readings beside its plain ones.
char32_t ShadeOf(std::uint8_t colour, bool ascii) {
    switch (colour) {
        case 1:
            return ascii ? U'#' : U'\u2593';  // dark shade
        case 2:
            return ascii ? U'=' : U'\u2592';  // medium shade
        case 3:
            return ascii ? U':' : U'\u2591';  // light shade
        case 5:
            return ascii ? U'%' : U'\u25A0';  // black square
        case 6:
            return ascii ? U'+' : U'\u2261';  // identical to: three bars
        case 10:
            return ascii ? U'^' : U'\u25B2';  // black up-pointing triangle
        default:
            return ascii ? U'@' : U'\u2588';  // full block
    }
}

// The arms of a line character: which neighbours a line through the cell leads to.
constexpr int ArmUp = 1, ArmDown = 2, ArmLeft = 4, ArmRight = 8;

// Only the single-line box characters of code page 437, which the Linux console's fonts
// and every terminal font carry; a lone arm shows as the whole stroke.
constexpr char32_t LineCharacters[16] = {
    U' ',      U'\u2502', U'\u2502', U'\u2502',  // up and down: vertical
    U'\u2500', U'\u2518', U'\u2510', U'\u2524',  // left: horizontal, up-left, down-left, tee left
    U'\u2500', U'\u2514', U'\u250C', U'\u251C',  // right: horizontal, up-right, down-right, tee right
    U'\u2500', U'\u2534', U'\u252C', U'\u253C',  // both: horizontal, tee up, tee down, cross
};

char32_t LineCharacter(int arms, bool ascii) {
    if (!ascii) return LineCharacters[arms & 15];
    bool across = (arms & (ArmLeft | ArmRight)) != 0;
    bool down = (arms & (ArmUp | ArmDown)) != 0;
    return across && down ? U'+' : across ? U'-' : U'|';
}

// What the shapes and texts already placed hold, cell by cell; upright marks the cells of
// a vertical line alone, beside which a text may stand as a y axis's label does.
struct Occupancy {
    int columns = 0;
    std::vector<bool> shape;
    std::vector<bool> upright;
    std::vector<bool> text;
    size_t Index(int column, int row) const { return static_cast<size_t>(row) * columns + column; }
};

// Marks the arms of one line along an axis in the cells it passes; a line that is not
// along an axis is no business of the cells.
void AddLine(std::vector<int>& arms, std::vector<std::uint8_t>& colours, const CellPicture& cells,
             const Picture& picture, const PlacedLine& line) {
    int width = picture.canvas.Width();
    int height = picture.canvas.Height();
    if (width == 0 || height == 0 || (line.x1 != line.x2 && line.y1 != line.y2)) return;
    int left = std::max(std::min(line.x1, line.x2), 0), right = std::min(std::max(line.x1, line.x2), width - 1);
    int top = std::max(std::min(line.y1, line.y2), 0), bottom = std::min(std::max(line.y1, line.y2), height - 1);
    if (left > right || top > bottom) return;  // wholly outside the canvas
    int c1 = CellOfPixel(left, width, cells.columns), c2 = CellOfPixel(right, width, cells.columns);
    int r1 = CellOfPixel(top, height, cells.rows), r2 = CellOfPixel(bottom, height, cells.rows);
    bool across = line.y1 == line.y2;
    for (int row = r1; row <= r2; ++row)
        for (int column = c1; column <= c2; ++column) {
            int mask = 0;
            if (across) {
                mask = column > c1 || c1 == c2 ? ArmLeft : 0;
                mask |= column < c2 || c1 == c2 ? ArmRight : 0;
            } else {
                mask = row > r1 || r1 == r2 ? ArmUp : 0;
                mask |= row < r2 || r1 == r2 ? ArmDown : 0;
            }
            size_t at = static_cast<size_t>(row) * cells.columns + column;
            arms[at] |= mask;
            colours[at] = line.colour;
        }
}

// Places one text in the row of its top pixel, or in the first row below it, down to one
// row past its height, where nothing shows in the cells it would cover or beside them
// but a vertical line, so that an axis label does not sit on its axis nor two texts run
// into one word, while a count may end next to its y axis; in each row it may also move
// one cell to the right, off a neighbour that rounding brought too close. When no row is
// free it takes the row of its height with the least under it, and covers what is there.
void PlaceText(CellPicture& cells, Occupancy& taken, const Picture& picture, const PlacedText& text,
               const CellStyle& style) {
    int width = picture.canvas.Width();
    int height = picture.canvas.Height();
    int length = static_cast<int>(text.text.size());
    if (length == 0 || width == 0 || height == 0) return;
    length = std::min(length, cells.columns);
    int firstColumn = std::clamp(CellOfPixel(text.x, width, cells.columns), 0, cells.columns - length);
    int textHeight = std::max(FontMetrics(text.font, text.size).capHeight, 1);
    int firstRow = std::clamp(CellOfPixel(text.y, height, cells.rows), 0, cells.rows - 1);
    int lastRow = std::clamp(CellOfPixel(text.y + textHeight - 1, height, cells.rows), firstRow, cells.rows - 1);
    auto busy = [&](int row, int column) {
        int count = 0;
        for (int c = std::max(column - 1, 0); c <= std::min(column + length, cells.columns - 1); ++c) {
            size_t at = taken.Index(c, row);
            bool inside = c >= column && c < column + length;
            if (taken.text[at] || (taken.shape[at] && (inside || !taken.upright[at]))) ++count;
        }
        return count;
    };
    int row = -1;
    int column = firstColumn;
    for (int candidate = firstRow; candidate <= std::min(lastRow + 1, cells.rows - 1) && row < 0; ++candidate)
        for (int shift = 0; shift <= 1 && row < 0; ++shift)
            if (firstColumn + shift + length <= cells.columns && busy(candidate, firstColumn + shift) == 0) {
                row = candidate;
                column = firstColumn + shift;
            }
    if (row < 0) {
        row = firstRow;
        for (int candidate = firstRow + 1; candidate <= lastRow; ++candidate)
            if (busy(candidate, column) < busy(row, column)) row = candidate;
    }
    for (int i = 0; i < length; ++i) {
        unsigned char ch = static_cast<unsigned char>(text.text[static_cast<size_t>(i)]);
        CellGlyph& cell = cells.At(column + i, row);
        std::uint8_t foreground = style.colour ? text.colour : static_cast<std::uint8_t>(WhiteColour);
        cell = {ch >= ' ' && ch <= '~' ? static_cast<char32_t>(ch) : U' ', foreground, picture.background};
        if (!style.colour) cell.background = BlackColour;
        taken.text[taken.Index(column + i, row)] = true;
    }
}
// Whether every pixel of the box [x0, x1) x [y0, y1) has this colour.
bool FillsWhole(const Canvas& canvas, int x0, int y0, int x1, int y1, std::uint8_t colour) {
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (canvas.At(x, y) != colour) return false;
    return true;
}
}  // namespace

int CellOfPixel(int pixel, int pixels, int cells) {
    if (pixels <= 0) return 0;
    return static_cast<int>(static_cast<long long>(pixel) * cells / pixels);
}

int FirstPixelOfCell(int cell, int pixels, int cells) {
    if (cells <= 0) return 0;
    return static_cast<int>((static_cast<long long>(cell) * pixels + cells - 1) / cells);
}

std::uint8_t BoxColour(const Canvas& canvas, int x0, int y0, int x1, int y1, std::uint8_t background) {
    int counts[256] = {};
    int best = background;
    int bestCount = 0;
    int covered = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            std::uint8_t c = canvas.At(x, y);
            if (c == background) continue;
            ++covered;
            if (++counts[c] > bestCount) {
                bestCount = counts[c];
                best = c;
            }
        }
    int area = (x1 - x0) * (y1 - y0);
    return covered > 0 && covered * 2 >= area ? static_cast<std::uint8_t>(best) : background;
}

std::string CellPicture::RowText(int row) const {
    std::string out;
    for (int column = 0; column < columns; ++column) AppendUtf8(out, At(column, row).ch);
    return out;
}

CellPicture FoldPicture(const Picture& picture, int columns, int rows, const CellStyle& style) {
    CellPicture cells;
    cells.columns = std::max(columns, 1);
    cells.rows = std::max(rows, 1);
    std::uint8_t blank = style.colour ? picture.background : static_cast<std::uint8_t>(BlackColour);
    cells.cells.assign(static_cast<size_t>(cells.columns) * cells.rows, CellGlyph{U' ', WhiteColour, blank});
    const Canvas& canvas = picture.canvas;
    size_t count = cells.cells.size();
    Occupancy taken{cells.columns, std::vector<bool>(count, false), std::vector<bool>(count, false),
                    std::vector<bool>(count, false)};
    if (canvas.Width() == 0 || canvas.Height() == 0) return cells;
    // The colour of a shape that fills a cell's box to its borders, else the blank's.
    std::vector<std::uint8_t> whole(count, blank);
    for (int row = 0; row < cells.rows; ++row) {
        int y0 = std::min(FirstPixelOfCell(row, canvas.Height(), cells.rows), canvas.Height() - 1);
        // A cell smaller than a pixel looks at the pixel it lies on.
        int y1 = std::max(FirstPixelOfCell(row + 1, canvas.Height(), cells.rows), y0 + 1);
        for (int column = 0; column < cells.columns; ++column) {
            int x0 = std::min(FirstPixelOfCell(column, canvas.Width(), cells.columns), canvas.Width() - 1);
            int x1 = std::max(FirstPixelOfCell(column + 1, canvas.Width(), cells.columns), x0 + 1);
            std::uint8_t colour = BoxColour(canvas, x0, y0, x1, y1, picture.background);
            if (colour == picture.background) continue;
            if (FillsWhole(canvas, x0, y0, x1, y1, colour)) whole[taken.Index(column, row)] = colour;
            CellGlyph& cell = cells.At(column, row);
            if (!style.colour)
                cell = CellGlyph{ShadeOf(colour, style.ascii), WhiteColour, BlackColour};
            else if (style.marks)
                cell = CellGlyph{ShadeOf(colour, style.ascii), BlackColour, colour};
            else
                cell = CellGlyph{U' ', WhiteColour, colour};
            taken.shape[taken.Index(column, row)] = true;
        }
    }
    // A line's cell shows the line on the blank: a bar that reaches into the cell of its
    // axis ends above the axis instead of on a stub of the bar's colour. Where a shape
    // fills the whole cell (a band drawn from cell border to cell border), the line stands
    // on the shape's colour, so that neither the band nor the line has a gap; in
    // monochrome the cell holds one character, the line's.
    std::vector<int> arms(count, 0);
    std::vector<std::uint8_t> lineColours(count, WhiteColour);
    for (const PlacedLine& line : picture.lines) AddLine(arms, lineColours, cells, picture, line);
    for (size_t at = 0; at < count; ++at) {
        if (arms[at] == 0) continue;
        std::uint8_t foreground = style.colour ? lineColours[at] : static_cast<std::uint8_t>(WhiteColour);
        cells.cells[at] = {LineCharacter(arms[at], style.ascii), foreground, style.colour ? whole[at] : blank};
        taken.shape[at] = true;
        taken.upright[at] = (arms[at] & (ArmLeft | ArmRight)) == 0;
    }
    for (const PlacedText& text : picture.texts) PlaceText(cells, taken, picture, text, style);
    return cells;
}

namespace {
std::string CellColour(int colour, bool background, const CellStyle& style) {
    return SgrColour(colour, background, style.depth, style.from256);
}
}  // namespace

std::string EncodeCells(const CellPicture& cells, const CellStyle& style) {
    std::string out;
    if (style.colour) {
        out = "\x1b[0;" + CellColour(7, false, style) + ";" + CellColour(BlackColour, true, style) + "m";
    } else {
        out = "\x1b[0m";
    }
    out += "\x1b[2J";
    int foreground = -1;
    int background = -1;
    for (int row = 0; row < cells.rows; ++row) {
        out += "\x1b[" + std::to_string(row + 1) + ";1H";
        int last = row == cells.rows - 1 ? cells.columns - 1 : cells.columns;
        for (int column = 0; column < last; ++column) {
            const CellGlyph& cell = cells.At(column, row);
            if (style.colour) {
                // A blank shows no foreground: it keeps whatever is set.
                bool fgChanges = cell.ch != U' ' && cell.foreground != foreground;
                bool bgChanges = cell.background != background;
                if (fgChanges || bgChanges) {
                    out += "\x1b[";
                    if (fgChanges) out += CellColour(cell.foreground, false, style);
                    if (fgChanges && bgChanges) out += ';';
                    if (bgChanges) out += CellColour(cell.background, true, style);
                    out += 'm';
                    if (fgChanges) foreground = cell.foreground;
                    if (bgChanges) background = cell.background;
                }
            }
            AppendUtf8(out, cell.ch);
        }
    }
    out += "\x1b[0m";
    return out;
}
