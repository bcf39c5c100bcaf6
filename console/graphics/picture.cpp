#include "console/graphics/picture.h"

#include <algorithm>
#include <cmath>

#include "console/graphics/stroke_font.h"

Canvas ComposePicture(const Picture& picture, int width, int height) {
    const Canvas& shapes = picture.canvas;
    Canvas image = ScaleCanvas(shapes, width, height, picture.background);
    if (shapes.Width() == 0 || shapes.Height() == 0) return image;
    double across = static_cast<double>(width) / shapes.Width();
    double down = static_cast<double>(height) / shapes.Height();
    double zoom = std::max(1.0, std::min(across, down));
    for (const PlacedText& text : picture.texts) {
        int x = static_cast<int>(std::lround(text.x * across));
        // A text that kept its size may reach past the right edge: it moves left instead
        // (the gap after its last letter may fall outside).
        x = std::max(0, std::min(x, width + 1 - TextWidth(text.font, text.size, text.text, zoom)));
        int y = static_cast<int>(std::lround(text.y * down));
        DrawStrokeText(image, text.font, text.size, x, y, text.text, text.colour, zoom);
    }
    return image;
}
