#pragma once
#include <cstdint>
#include <string_view>

#include "console/graphics/canvas.h"

// The four stroked fonts the program carries, in the order they are registered. They
// share one set of strokes, drawn at different scales, pen widths and slants.
enum StrokeFontId : int { GothicFont = 0, SansSerifFont = 1, SmallFont = 2, TriplexFont = 3 };
constexpr int StrokeFontCount = 4;

// The name each font is registered under; nullptr past the last.
const char* StrokeFontName(int font);
// The font registered under name, or -1.
int StrokeFontByName(const char* name);

// Pixel measures of a font at a character size (1 and more; smaller sizes count as 1).
struct GlyphMetrics {
    int advance;     // from one character's left edge to the next one's
    int capHeight;   // rows from the top of a capital to the baseline, both included
    int cellHeight;  // rows from the top of a capital to the bottom of a descender
    int inkWidth;    // columns a character's strokes may cover: the advance less the gap
};
// A zoom other than 1 draws the same text for a picture shown larger or smaller.
GlyphMetrics FontMetrics(int font, int size, double zoom = 1.0);
int TextWidth(int font, int size, std::string_view text, double zoom = 1.0);

// Draws text with the top-left corner of its first character cell at (x, y). Bytes
// outside printable ASCII draw as a blank. Every glyph stays inside its cell of advance x
// cellHeight pixels.
void DrawStrokeText(Canvas& canvas, int font, int size, int x, int y, std::string_view text, std::uint8_t colour,
                    double zoom = 1.0);
