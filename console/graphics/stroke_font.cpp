#include "console/graphics/stroke_font.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Strokes on a grid five points wide (x 0..4) and nine high (y 0..8): capitals and digits
// stand on y 0..6 with the baseline at 6, small letters rise to y 2, descenders reach y 8.
// A glyph is a list of polylines separated by '|'; each point is two digits, x then y,
// and a polyline of one point is a dot.
// clang-format off
const char* const Glyphs[95] = {
    "",                                        // space
    "20 24|26",                                // !
    "10 11|30 31",                             // "
    "10 16|30 36|02 42|04 44",                 // #
    "41 11 02 13 33 44 35 05|20 26",           // $
    "06 40|00 01 11 10 00|35 36 46 45 35",     // %
    "46 12 11 20 31 04 05 16 26 44",           // &
    "20 22",                                   // '
    "30 21 25 36",                             // (
    "10 21 25 16",                             // )
    "12 34|32 14|03 43",                       // *
    "21 25|03 43",                             // +
    "25 26 17",                                // ,
    "03 43",                                   // -
    "26",                                      // .
    "06 40",                                   // /
    "10 30 41 45 36 16 05 01 10|15 31",        // 0
    "11 20 26|16 36",                          // 1
    "01 10 30 41 42 06 46",                    // 2
    "01 10 30 41 42 33 13|33 44 45 36 16 05",  // 3
    "30 04 44|30 36",                          // 4
    "40 00 02 32 43 45 36 16 05",              // 5
    "31 20 10 01 05 16 36 45 44 33 03",        // 6
    "00 40 41 24 26",                          // 7
    "10 30 41 42 33 13 04 05 16 36 45 44 33|13 02 01 10",  // 8
    "05 16 36 45 41 30 10 01 02 13 43",        // 9
    "22|25",                                   // :
    "22|25 26 17",                             // ;
    "41 13 45",                                // <
    "02 42|04 44",                             // =
    "01 33 05",                                // >
    "01 10 30 41 42 23 24|26",                 // ?
    "36 16 05 01 10 30 41 44 24 22 42",        // @
    "06 01 10 30 41 46|03 43",                 // A
    "06 00 30 41 42 33 03|33 44 45 36 06",     // B
    "41 30 10 01 05 16 36 45",                 // C
    "00 30 41 45 36 06 00",                    // D
    "40 00 06 46|03 33",                       // E
    "40 00 06|03 33",                          // F
    "41 30 10 01 05 16 36 45 43 23",           // G
    "00 06|40 46|03 43",                       // H
    "10 30|20 26|16 36",                       // I
    "20 40|30 35 26 16 05",                    // J
    "00 06|40 04|13 46",                       // K
    "00 06 46",                                // L
    "06 00 23 40 46",                          // M
    "06 00 46 40",                             // N
    "10 30 41 45 36 16 05 01 10",              // O
    "06 00 30 41 42 33 03",                    // P
    "10 30 41 45 36 16 05 01 10|24 46",        // Q
    "06 00 30 41 42 33 03|23 46",              // R
    "41 30 10 01 02 13 33 44 45 36 16 05",     // S
    "00 40|20 26",                             // T
    "00 05 16 36 45 40",                       // U
    "00 03 26 43 40",                          // V
    "00 06 23 46 40",                          // W
    "00 01 45 46|40 41 05 06",                 // X
    "00 01 23 41 40|23 26",                    // Y
    "00 40 41 05 06 46",                       // Z
    "30 10 16 36",                             // [
    "00 46",                                   // backslash
    "10 30 36 16",                             // ]
    "02 20 42",                                // ^
    "07 47",                                   // _
    "10 21",                                   // `
    "12 32 43 46 16 05 14 44",                 // a
    "00 06 36 45 43 32 02",                    // b
    "42 12 03 05 16 46",                       // c
    "40 46 16 05 03 12 42",                    // d
    "04 44 43 32 12 03 05 16 46",              // e
    "16 11 20 30 41|03 33",                    // f
    "45 15 04 03 12 42 47 38 18 07",           // g
    "00 06|03 12 32 43 46",                    // h
    "20|12 22 26|16 36",                       // i
    "30|22 32 37 28 18 07",                    // j
    "00 06|32 04|13 46",                       // k
    "10 20 25 36",                             // l
    "06 02|03 12 23 26|23 32 43 46",           // m
    "06 02|03 12 32 43 46",                    // n
    "12 32 43 45 36 16 05 03 12",              // o
    "08 02 32 43 45 36 06",                    // p
    "48 42 12 03 05 16 46",                    // q
    "02 06|04 22 32 43",                       // r
    "42 12 03 14 34 45 36 06",                 // s
    "10 15 26 36|02 32",                       // t
    "02 05 16 36 45|42 46",                    // u
    "02 04 26 44 42",                          // v
    "02 06 24 46 42",                          // w
    "02 46|42 06",                             // x
    "02 05 16 46|42 47 38 18 07",              // y
    "02 42 06 46",                             // z
    "30 21 22 13 24 25 36",                    // {
    "20 27",                                   // |
    "10 21 22 33 24 25 16",                    // }
    "04 13 23 34 43",                          // ~
};
// clang-format on

constexpr int GridWidth = 4;  // largest x of the grid
constexpr int GridDepth = 8;  // largest y: the bottom of a descender
constexpr int GridBaseline = 6;

// How a font draws the shared strokes: grid units per character size, pen width per grid
// unit, and the slant (x shift per grid unit of height).
struct FontStyle {
    const char* name;
    double unitsPerSize;
    double penPerUnit;
    double slant;
};
// Small is the graph's font: at size 4 one grid unit is one pixel, so capitals stand 7
// pixels high. The other three are twice as large; Triplex and Gothic draw with a wide
// pen and Gothic leans.
constexpr FontStyle Styles[StrokeFontCount] = {
    {"Gothic", 0.5, 0.9, 0.15},
    {"SansSerif", 0.5, 0.4, 0.0},
    {"Small", 0.25, 0.4, 0.0},
    {"Triplex", 0.5, 0.9, 0.0},
};

int Round(double value) { return static_cast<int>(std::lround(value)); }

struct Scaled {
    double unit;
    int pen;
    int inkWidth;
    int gap;
};

Scaled ScaleOf(int font, int size, double zoom) {
    const FontStyle& style = Styles[font];
    Scaled s;
    s.unit = std::max(size, 1) * style.unitsPerSize * zoom;
    s.pen = std::max(1, Round(s.unit * style.penPerUnit));
    s.inkWidth = Round(GridWidth * s.unit) + Round(GridDepth * style.slant * s.unit) + s.pen;
    s.gap = std::max(1, Round(2 * s.unit) - s.pen);
    return s;
}

bool ValidFont(int font) { return font >= 0 && font < StrokeFontCount; }

void DrawGlyph(Canvas& canvas, int font, const Scaled& s, int x, int y, char ch, std::uint8_t colour) {
    if (ch < ' ' || ch > '~') return;
    const char* strokes = Glyphs[ch - ' '];
    int pad = (s.pen - 1) / 2;  // keeps the pen's top-left half inside the cell
    auto pixelX = [&](int gx, int gy) {
        return x + pad + Round(gx * s.unit) + Round((GridDepth - gy) * Styles[font].slant * s.unit);
    };
    auto pixelY = [&](int gy) { return y + pad + Round(gy * s.unit); };
    int lastX = 0, lastY = 0;
    bool inLine = false;
    for (const char* p = strokes; *p != '\0';) {
        if (*p == '|') {
            inLine = false;
            ++p;
            continue;
        }
        if (*p == ' ') {
            ++p;
            continue;
        }
        int gx = p[0] - '0';
        int gy = p[1] - '0';
        p += 2;
        int px = pixelX(gx, gy);
        int py = pixelY(gy);
        // A single point draws itself as a dot; a point after another draws the segment.
        canvas.Line(inLine ? lastX : px, inLine ? lastY : py, px, py, colour, s.pen);
        lastX = px;
        lastY = py;
        inLine = true;
    }
}

}  // namespace

const char* StrokeFontName(int font) { return ValidFont(font) ? Styles[font].name : nullptr; }

int StrokeFontByName(const char* name) {
    if (name == nullptr) return -1;
    for (int font = 0; font < StrokeFontCount; ++font)
        if (std::strcmp(Styles[font].name, name) == 0) return font;
    return -1;
}

GlyphMetrics FontMetrics(int font, int size, double zoom) {
    if (!ValidFont(font)) return {0, 0, 0, 0};
    Scaled s = ScaleOf(font, size, zoom);
    return {s.inkWidth + s.gap, Round(GridBaseline * s.unit) + s.pen, Round(GridDepth * s.unit) + s.pen, s.inkWidth};
}

int TextWidth(int font, int size, std::string_view text, double zoom) {
    return FontMetrics(font, size, zoom).advance * static_cast<int>(text.size());
}

void DrawStrokeText(Canvas& canvas, int font, int size, int x, int y, std::string_view text, std::uint8_t colour,
                    double zoom) {
    if (!ValidFont(font)) return;
    Scaled s = ScaleOf(font, size, zoom);
    int advance = s.inkWidth + s.gap;
    for (char ch : text) {
        DrawGlyph(canvas, font, s, x, y, ch, colour);
        x += advance;
    }
}
