#include "console/graphics/cell_picture.h"

#include <algorithm>

#include "console/graphics/palette.h"
#include "console/graphics/stroke_font.h"

namespace {
constexpr char32_t FullBlock = U'\u2588';

// The block character for each set of quarters drawn in the foreground: bit 0 upper
// left, 1 upper right, 2 lower left, 3 lower right.
constexpr char32_t QuarterBlocks[16] = {
    U' ',      U'\u2598', U'\u259D', U'\u2580', U'\u2596', U'\u258C', U'\u259E', U'\u259B',
    U'\u2597', U'\u259A', U'\u2590', U'\u259C', U'\u2584', U'\u2599', U'\u259F', U'\u2588',
};

// Monochrome: the shade that stands for a colour filling a whole cell.
char32_t ShadeOf(std::uint8_t colour) {
    switch (colour) {
        case 1:
            return U'\u2593';  // dark shade
        case 2:
            return U'\u2592';  // medium shade
        case 3:
            return U'\u2591';  // light shade
        case 5:
            return U'\u259A';  // quarters upper left and lower right
        case 6:
            return U'\u259E';  // quarters upper right and lower left
        default:
            return FullBlock;
    }
}

void AppendUtf8(std::string& out, char32_t ch) {
    if (ch < 0x80) {
        out += static_cast<char>(ch);
    } else if (ch < 0x800) {
        out += static_cast<char>(0xC0 | (ch >> 6));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (ch >> 12));
        out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    }
}

int Scale(int value, int to, int from) { return static_cast<int>(static_cast<long long>(value) * to / from); }

int ForegroundCode(std::uint8_t colour) { return (colour < 8 ? 30 : 90) + AnsiOrder[colour & 7]; }
int BackgroundCode(std::uint8_t colour) { return (colour < 8 ? 40 : 100) + AnsiOrder[colour & 7]; }

// A cell of four quarters in at most two colours: the background stays the background
// where it shows, and a third colour, where there is one, shows as the foreground.
CellGlyph QuartersGlyph(const std::uint8_t (&quarter)[4], std::uint8_t background, bool colour) {
    if (!colour) {
        int mask = 0;
        for (int i = 0; i < 4; ++i)
            if (quarter[i] != background) mask |= 1 << i;
        bool even = quarter[0] == quarter[1] && quarter[1] == quarter[2] && quarter[2] == quarter[3];
        return {mask == 15 && even ? ShadeOf(quarter[0]) : QuarterBlocks[mask], WhiteColour, BlackColour};
    }
    if (quarter[0] == quarter[1] && quarter[1] == quarter[2] && quarter[2] == quarter[3])
        return {U' ', WhiteColour, quarter[0]};
    int count[256] = {};
    for (std::uint8_t q : quarter) ++count[q];
    bool backgroundShows = count[background] > 0;
    std::uint8_t front = 0, back = 0;
    int frontCount = 0, backCount = 0;
    for (std::uint8_t q : quarter) {  // the most frequent colour, other than the background when it shows
        if (backgroundShows && q == background) continue;
        if (count[q] > frontCount) {
            front = q;
            frontCount = count[q];
        }
    }
    if (backgroundShows) {
        back = background;
    } else {
        for (std::uint8_t q : quarter)
            if (q != front && count[q] > backCount) {
                back = q;
                backCount = count[q];
            }
    }
    int mask = 0;
    for (int i = 0; i < 4; ++i)
        if (quarter[i] != back) mask |= 1 << i;
    return {QuarterBlocks[mask], front, back};
}

// Places one text in the row of its top pixel, or in the first row below it, down to one
// row past its height, where nothing shows in the cells it would cover or beside them,
// so that an axis label does not sit on its axis nor a text on another; in each row it
// may also move one cell to the right, off a neighbour that rounding brought too close.
// When no row is free it takes the row of its height with the least under it, and
// covers what is there.
void PlaceText(CellPicture& cells, std::vector<bool>& taken, const Picture& picture, const PlacedText& text,
               bool colour) {
    int width = picture.canvas.Width();
    int height = picture.canvas.Height();
    int length = static_cast<int>(text.text.size());
    if (length == 0 || width == 0 || height == 0) return;
    length = std::min(length, cells.columns);
    int firstColumn = std::clamp(Scale(text.x, cells.columns, width), 0, cells.columns - length);
    int textHeight = std::max(FontMetrics(text.font, text.size).capHeight, 1);
    int firstRow = std::clamp(Scale(text.y, cells.rows, height), 0, cells.rows - 1);
    int lastRow = std::clamp(Scale(text.y + textHeight - 1, cells.rows, height), firstRow, cells.rows - 1);
    auto busy = [&](int row, int column) {
        int count = 0;
        for (int c = std::max(column - 1, 0); c <= std::min(column + length, cells.columns - 1); ++c)
            if (taken[static_cast<size_t>(row) * cells.columns + c]) ++count;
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
        std::uint8_t foreground = colour ? text.colour : static_cast<std::uint8_t>(WhiteColour);
        cell = {ch >= ' ' && ch <= '~' ? static_cast<char32_t>(ch) : U' ', foreground, BlackColour};
        taken[static_cast<size_t>(row) * cells.columns + column + i] = true;
    }
}
}  // namespace

std::uint8_t BoxColour(const Canvas& canvas, int x0, int y0, int x1, int y1, std::uint8_t background) {
    int counts[256] = {};
    int best = background;
    int bestCount = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            std::uint8_t c = canvas.At(x, y);
            if (c == background) continue;
            if (++counts[c] > bestCount) {
                bestCount = counts[c];
                best = c;
            }
        }
    int area = (x1 - x0) * (y1 - y0);
    return bestCount * 3 >= area && bestCount > 0 ? static_cast<std::uint8_t>(best) : background;
}

std::string CellPicture::RowText(int row) const {
    std::string out;
    for (int column = 0; column < columns; ++column) AppendUtf8(out, At(column, row).ch);
    return out;
}

CellPicture FoldPicture(const Picture& picture, int columns, int rows, bool colour) {
    CellPicture cells;
    cells.columns = std::max(columns, 1);
    cells.rows = std::max(rows, 1);
    cells.cells.assign(static_cast<size_t>(cells.columns) * cells.rows, CellGlyph{});
    const Canvas& canvas = picture.canvas;
    std::vector<bool> taken(cells.cells.size(), false);
    if (canvas.Width() == 0 || canvas.Height() == 0) return cells;
    for (int row = 0; row < cells.rows; ++row) {
        // Each cell is split in four quarters of the canvas.
        int y[3] = {Scale(2 * row, canvas.Height(), 2 * cells.rows),
                    Scale(2 * row + 1, canvas.Height(), 2 * cells.rows),
                    Scale(2 * row + 2, canvas.Height(), 2 * cells.rows)};
        for (int column = 0; column < cells.columns; ++column) {
            int x[3] = {Scale(2 * column, canvas.Width(), 2 * cells.columns),
                        Scale(2 * column + 1, canvas.Width(), 2 * cells.columns),
                        Scale(2 * column + 2, canvas.Width(), 2 * cells.columns)};
            std::uint8_t quarter[4];
            for (int i = 0; i < 4; ++i) {
                int across = i % 2, down = i / 2;
                // A quarter narrower than a pixel looks at the pixel it lies on.
                int x0 = std::min(x[across], canvas.Width() - 1), y0 = std::min(y[down], canvas.Height() - 1);
                int x1 = std::max(x[across + 1], x0 + 1), y1 = std::max(y[down + 1], y0 + 1);
                quarter[i] = BoxColour(canvas, x0, y0, x1, y1, picture.background);
            }
            cells.At(column, row) = QuartersGlyph(quarter, picture.background, colour);
            bool shows = false;
            for (std::uint8_t q : quarter) shows = shows || q != picture.background;
            taken[static_cast<size_t>(row) * cells.columns + column] = shows;
        }
    }
    for (const PlacedText& text : picture.texts) PlaceText(cells, taken, picture, text, colour);
    return cells;
}

std::string EncodeCells(const CellPicture& cells, bool colour) {
    std::string out = colour ? "\x1b[0;37;40m\x1b[2J" : "\x1b[0m\x1b[2J";
    int foreground = -1;
    int background = -1;
    for (int row = 0; row < cells.rows; ++row) {
        out += "\x1b[" + std::to_string(row + 1) + ";1H";
        int last = row == cells.rows - 1 ? cells.columns - 1 : cells.columns;
        for (int column = 0; column < last; ++column) {
            const CellGlyph& cell = cells.At(column, row);
            if (colour) {
                // A blank shows no foreground: it keeps whatever is set.
                bool fgChanges = cell.ch != U' ' && cell.foreground != foreground;
                bool bgChanges = cell.background != background;
                if (fgChanges || bgChanges) {
                    out += "\x1b[";
                    if (fgChanges) out += std::to_string(ForegroundCode(cell.foreground));
                    if (fgChanges && bgChanges) out += ';';
                    if (bgChanges) out += std::to_string(BackgroundCode(cell.background));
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
