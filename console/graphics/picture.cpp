#include "console/graphics/picture.h"

#include <algorithm>
#include <cmath>

#include "console/graphics/stroke_font.h"

namespace {
// From the first glyph's left edge to the last one's ink, without the gap after it.
int InkWidth(const PlacedText& text, double zoom) {
    GlyphMetrics metrics = FontMetrics(text.font, text.size, zoom);
    return text.text.empty() ? 0 : metrics.advance * (static_cast<int>(text.text.size()) - 1) + metrics.inkWidth;
}
}  // namespace

Canvas ComposePicture(const Picture& picture, int width, int height) {
    const Canvas& shapes = picture.canvas;
    Canvas image = ScaleCanvas(shapes, width, height, picture.background);
    if (shapes.Width() == 0 || shapes.Height() == 0) return image;
    double across = static_cast<double>(width) / shapes.Width();
    double down = static_cast<double>(height) / shapes.Height();
    double zoom = std::max(1.0, std::min(across, down));
    const bool smaller = across < 1.0 || down < 1.0;
    auto place = [&](const PlacedText& text) {
        int shown = TextWidth(text.font, text.size, text.text, zoom);
        double x = text.x * across;
        if (smaller && text.anchor == TextAnchor::TopMiddle) {
            // The middle of the ink holds its place: a label centred under a mark stays so.
            double own = InkWidth(text, 1.0), ink = InkWidth(text, zoom);
            x = (text.x + own / 2) * across - ink / 2;
        } else if (smaller && text.anchor != TextAnchor::TopLeft) {
            double own = TextWidth(text.font, text.size, text.text);
            x = (text.x + own) * across - shown;
        }
        // A text that kept its size may reach past the right edge: it moves left instead
        // (the gap after its last letter may fall outside).
        return std::max(0, std::min(static_cast<int>(std::lround(x)), width + 1 - shown));
    };
    auto top = [&](const PlacedText& text) {
        if (!smaller || text.anchor != TextAnchor::MiddleRight) return static_cast<int>(std::lround(text.y * down));
        int own = FontMetrics(text.font, text.size).capHeight;
        int shown = FontMetrics(text.font, text.size, zoom).capHeight;
        return static_cast<int>(std::lround((text.y + own / 2.0) * down - shown / 2.0));
    };
    // All outlines first: one text's outline must not cut into a neighbour's letters.
    if (smaller)
        for (const PlacedText& text : picture.texts)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (dx != 0 || dy != 0)
                        DrawStrokeText(image, text.font, text.size, place(text) + dx, top(text) + dy, text.text,
                                       picture.background, zoom);
    for (const PlacedText& text : picture.texts)
        DrawStrokeText(image, text.font, text.size, place(text), top(text), text.text, text.colour, zoom);
    return image;
}
