#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// A picture of colour indices (0..15), x to the right and y downwards from the top-left
// corner. Every drawing operation clips to the canvas, so a shape may reach past its
// edges. Pure: it knows nothing of what shows it.
class Canvas {
public:
    Canvas() = default;
    Canvas(int width, int height, std::uint8_t colour) { Reset(width, height, colour); }

    void Reset(int width, int height, std::uint8_t colour);
    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
    // The colour at (x, y), which must lie inside.
    std::uint8_t At(int x, int y) const { return pixels_[static_cast<std::size_t>(y) * width_ + x]; }
    const std::vector<std::uint8_t>& Pixels() const { return pixels_; }

    void Plot(int x, int y, std::uint8_t colour) {
        if (Inside(x, y)) pixels_[static_cast<std::size_t>(y) * width_ + x] = colour;
    }
    // Every pixel of the rectangle with these two corners, both included, in any order.
    void FillRect(int x1, int y1, int x2, int y2, std::uint8_t colour);
    // Every pixel (x + dx, y + dy) with dx * dx + dy * dy <= radius * (radius + 1): a dot
    // as round as few pixels allow, without the lone pixels a plain radius leaves at its
    // four ends.
    void FillDisc(int x, int y, int radius, std::uint8_t colour);
    // A straight line with a square pen of thickness pixels centred on each point, so
    // that a thick line covers its end points' corners too and two axes meet cleanly.
    void Line(int x1, int y1, int x2, int y2, std::uint8_t colour, int thickness);
    // Every pixel of one colour takes another.
    void Recolour(std::uint8_t from, std::uint8_t to);

    bool operator==(const Canvas&) const = default;

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint8_t> pixels_;
};

// Calls plot(x, y) for each point of the straight line from (x1, y1) to (x2, y2), both
// ends included, from the first to the last: the points a pen of one pixel sets.
template <class Plot>
void WalkLine(int x1, int y1, int x2, int y2, Plot plot) {
    const int dx = x2 > x1 ? x2 - x1 : x1 - x2;
    const int dy = -(y2 > y1 ? y2 - y1 : y1 - y2);
    const int stepX = x1 < x2 ? 1 : -1;
    const int stepY = y1 < y2 ? 1 : -1;
    int error = dx + dy;
    for (int x = x1, y = y1;;) {
        plot(x, y);
        if (x == x2 && y == y2) return;
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x += stepX;
        }
        if (twice <= dx) {
            error += dx;
            y += stepY;
        }
    }
}

// The canvas resampled to width x height. Each target pixel covers a box of source
// pixels; it takes the most frequent colour other than background in that box, so that
// a one-pixel stroke survives shrinking, and background only where the box holds nothing
// else. Growing repeats pixels.
Canvas ScaleCanvas(const Canvas& source, int width, int height, std::uint8_t background);
