/*
 * Draws filled shapes into a grid of colour bytes, kept row after row in one vector, and resamples
 * a finished grid to another size. Line moves a square pen along its path through FillRect, which
 * clips to the canvas, so a line may run past the edges.
 */
#include "console/graphics/canvas.h"

#include <algorithm>
#include <vector>

// Discards the old picture. A negative size becomes 0 and leaves an empty canvas.
void Canvas::Reset(int width, int height, std::uint8_t colour) {
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    pixels_.assign(static_cast<size_t>(width_) * height_, colour);
}

// Takes the corners in any order and includes both. A rectangle wholly outside ends with left
// above right or top above bottom, so the loops do not run.
void Canvas::FillRect(int x1, int y1, int x2, int y2, std::uint8_t colour) {
    int left = std::max(std::min(x1, x2), 0);
    int right = std::min(std::max(x1, x2), width_ - 1);
    int top = std::max(std::min(y1, y2), 0);
    int bottom = std::min(std::max(y1, y2), height_ - 1);
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) pixels_[static_cast<size_t>(y) * width_ + x] = colour;
}

void Canvas::FillDisc(int x, int y, int radius, std::uint8_t colour) {
    int r = std::max(radius, 0);
    // The limit r * (r + 1) lies a little above r * r and fills out the rim: radius 1 gives a full
    // 3 by 3 square, radius 2 a 5 by 5 one without its corners.
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx)
            if (dx * dx + dy * dy <= r * (r + 1)) Plot(x + dx, y + dy, colour);
}

void Canvas::Line(int x1, int y1, int x2, int y2, std::uint8_t colour, int thickness) {
    int pen = std::max(thickness, 1);
    // An even pen leans right and down: thickness 2 gives 0 before and 1 after, thickness 3 gives
    // 1 and 1.
    int before = (pen - 1) / 2;  // pen pixels above and left of the point
    int after = pen - 1 - before;
    WalkLine(x1, y1, x2, y2, [&](int x, int y) { FillRect(x - before, y - before, x + after, y + after, colour); });
}

void Canvas::Recolour(std::uint8_t from, std::uint8_t to) {
    if (from == to) return;
    std::replace(pixels_.begin(), pixels_.end(), from, to);
}

Canvas ScaleCanvas(const Canvas& source, int width, int height, std::uint8_t background) {
    if (source.Width() == width && source.Height() == height) {
        return source;  // a terminal as large as the canvas: nothing to sample
    }
    Canvas target(width, height, background);
    // Must come before the sampling, which reads at least one pixel for each block.
    if (source.Width() == 0 || source.Height() == 0) return target;
    // The commonest colour of each block of source pixels, background aside; a block
    // holds only a few pixels, so their colours are counted in a short list.
    struct Tally {
        std::uint8_t colour;
        int count;
    };
    std::vector<Tally> tally;
    for (int ty = 0; ty < target.Height(); ++ty) {
        // Neighbouring blocks share their bounds, so shrinking skips no row: 10 rows onto 4 give
        // 0-2, 2-5, 5-7 and 7-10, the end excluded. When enlarging, the bounds can coincide, and
        // y0 + 1 keeps one row.
        int y0 = static_cast<int>(static_cast<long long>(ty) * source.Height() / height);
        int y1 = std::max(y0 + 1, static_cast<int>(static_cast<long long>(ty + 1) * source.Height() / height));
        for (int tx = 0; tx < target.Width(); ++tx) {
            int x0 = static_cast<int>(static_cast<long long>(tx) * source.Width() / width);
            int x1 = std::max(x0 + 1, static_cast<int>(static_cast<long long>(tx + 1) * source.Width() / width));
            tally.clear();
            int best = background;
            int bestCount = 0;
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x) {
                    std::uint8_t colour = source.At(x, y);
                    // Leaving background out of the count lets a thin line survive shrinking: one
                    // line pixel among eight of background still colours the block.
                    if (colour == background) continue;
                    auto entry = std::find_if(tally.begin(), tally.end(), [&](const Tally& t) { return t.colour == colour; });
                    if (entry == tally.end()) entry = tally.insert(tally.end(), Tally{colour, 0});
                    // On a tie the colour that reached the count first stays.
                    if (++entry->count > bestCount) {
                        bestCount = entry->count;
                        best = colour;
                    }
                }
            target.Plot(tx, ty, static_cast<std::uint8_t>(best));
        }
    }
    return target;
}
