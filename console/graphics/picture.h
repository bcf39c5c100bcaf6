#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "console/graphics/canvas.h"

// The point of a text that holds its place where the picture is shown smaller and the
// text keeps its own size: a corner or the middle of an edge. A count that ends next to
// an axis at the height of its level still does; a title or a day label keeps the middle
// of its ink (not of its letters' advance, whose last gap shows nothing) over its place.
enum class TextAnchor : std::uint8_t { TopLeft, TopMiddle, TopRight, MiddleRight };

// A text as the program wrote it on the graphics screen: where, in which font and size.
struct PlacedText {
    int x = 0;
    int y = 0;
    std::string text;
    int font = 0;
    int size = 0;
    std::uint8_t colour = 0;
    TextAnchor anchor = TextAnchor::TopLeft;
    bool operator==(const PlacedText&) const = default;
};

// A straight line along one of the axes as the program drew it on a display that shows
// its texts as characters: such a display draws it with line characters, which stay one
// stroke thin and meet in corners, where its pixels folded onto whole cells would not.
struct PlacedLine {
    int x1 = 0;
    int y1 = 0;
    int x2 = 0;
    int y2 = 0;
    std::uint8_t colour = 0;
    bool operator==(const PlacedLine&) const = default;
};

// What the program drew: the shapes on the canvas, the texts beside it, and on a cell
// display its lines along the axes beside it too. Each display puts them together in its
// own way.
struct Picture {
    Canvas canvas;
    std::vector<PlacedText> texts;
    std::vector<PlacedLine> lines;
    std::uint8_t background = 0;
    bool operator==(const Picture&) const = default;
};

// The picture as an image of width x height pixels: the shapes resampled, the texts
// stroked on top at their places. Shown larger, the texts grow with the picture; shown
// smaller, they keep their own size, so that they stay legible where the shapes shrink:
// each then holds its anchor's place, and gets an outline of the background colour one
// pixel wide, so that a text that now reaches a line or a bar stays readable on it.
Canvas ComposePicture(const Picture& picture, int width, int height);
