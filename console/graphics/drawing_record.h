#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The drawing operations of a picture in the order they were made. The canvas keeps only
// the pixels they left; a vector picture (an SVG file) is made of the shapes themselves.
enum class DrawKind { Line, Bar, Disc, Text };

struct DrawOperation {
    DrawKind kind = DrawKind::Line;
    // Line: its ends. Bar: two corners, both included. Disc: the centre (x1, y1) and the
    // radius in x2. Text: its top-left corner.
    int x1 = 0;
    int y1 = 0;
    int x2 = 0;
    int y2 = 0;
    int thickness = 1;  // of a line
    std::uint8_t colour = 0;
    int font = 0;  // of a text
    int size = 0;
    std::string text;
    bool operator==(const DrawOperation&) const = default;
};

struct DrawingRecord {
    int width = 0;
    int height = 0;
    std::uint8_t background = 0;
    std::vector<DrawOperation> operations;
    bool operator==(const DrawingRecord&) const = default;
};
