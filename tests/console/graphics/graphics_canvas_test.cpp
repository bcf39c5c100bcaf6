#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "console/graphics/canvas.h"
#include "console/graphics/picture.h"
#include "console/graphics/stroke_font.h"

namespace {
// The canvas as rows of '.' (background) and colour digits in hex, for readable failures.
std::string Rows(const Canvas& canvas) {
    std::string out;
    for (int y = 0; y < canvas.Height(); ++y) {
        for (int x = 0; x < canvas.Width(); ++x) out += "0123456789abcdef"[canvas.At(x, y)];
        out += '\n';
    }
    for (char& ch : out)
        if (ch == '0') ch = '.';
    return out;
}

TEST(CanvasTest, ThickLinesCoverThreePixelsAcrossAndTheirEnds) {
    Canvas canvas(9, 7, 0);
    canvas.Line(2, 5, 2, 1, 15, 3);  // an axis upwards
    canvas.Line(2, 5, 7, 5, 15, 3);  // and one to the right from the same corner
    EXPECT_EQ(Rows(canvas),
              ".fff.....\n"
              ".fff.....\n"
              ".fff.....\n"
              ".fff.....\n"
              ".ffffffff\n"
              ".ffffffff\n"
              ".ffffffff\n");
}

TEST(CanvasTest, ThinDiagonalAndClippedShapes) {
    Canvas canvas(5, 4, 0);
    canvas.Line(0, 0, 4, 3, 2, 1);
    canvas.FillRect(3, -5, 10, 0, 6);  // corners in any order, reaching past the edges
    EXPECT_EQ(Rows(canvas),
              "2..66\n"
              ".2...\n"
              "..22.\n"
              "....2\n");
}

TEST(CanvasTest, FillRectIncludesBothCornersInAnyOrder) {
    struct Case {
        const char* what;
        int x1, y1, x2, y2;
    } cases[] = {{"top-left first", 1, 1, 3, 2}, {"bottom-right first", 3, 2, 1, 1}, {"mixed", 1, 2, 3, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Canvas canvas(5, 4, 0);
        canvas.FillRect(c.x1, c.y1, c.x2, c.y2, 1);
        EXPECT_EQ(Rows(canvas),
                  ".....\n"
                  ".111.\n"
                  ".111.\n"
                  ".....\n");
    }
}

TEST(CanvasTest, ScalingKeepsThinStrokesWhenShrinkingAndRepeatsPixelsWhenGrowing) {
    Canvas source(8, 4, 0);
    source.Line(0, 1, 7, 1, 15, 1);  // one pixel high: must survive halving
    source.Plot(5, 3, 2);
    EXPECT_EQ(Rows(ScaleCanvas(source, 4, 2, 0)),
              "ffff\n"
              "..2.\n");
    Canvas small(2, 1, 0);
    small.Plot(1, 0, 3);
    EXPECT_EQ(Rows(ScaleCanvas(small, 4, 2, 0)),
              "..33\n"
              "..33\n");
}

TEST(ComposePictureTest, TextsGrowWithALargerPictureAndKeepTheirSizeInASmallerOne) {
    Picture picture;
    picture.canvas.Reset(200, 100, 0);
    picture.canvas.FillRect(0, 90, 199, 99, 2);
    picture.texts = {{100, 40, "H", SmallFont, 4, 15}};
    struct Case {
        int width, height;
        int left, top, right, bottom;  // of the H's ink
        int greenTop;                  // first row of the bar
    } cases[] = {
        {200, 100, 100, 40, 104, 46, 90},   // as drawn: 5 x 7
        {400, 200, 200, 80, 208, 92, 180},  // twice as large, strokes and all
        {100, 50, 50, 20, 54, 26, 45},      // half as large: the letter keeps its 5 x 7
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        Canvas image = ComposePicture(picture, c.width, c.height);
        int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1, greenTop = -1;
        for (int y = 0; y < image.Height(); ++y)
            for (int x = 0; x < image.Width(); ++x) {
                if (image.At(x, y) == 15) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
                if (image.At(x, y) == 2 && greenTop < 0) greenTop = y;
            }
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(top, c.top);
        EXPECT_EQ(right, c.right);
        EXPECT_EQ(bottom, c.bottom);
        EXPECT_EQ(greenTop, c.greenTop);
    }
    // A text that keeps its size in a smaller image moves left rather than be cut off.
    picture.texts = {{180, 10, "Press", SmallFont, 4, 15}};
    Canvas image = ComposePicture(picture, 100, 50);
    int left = 1 << 30, right = -1;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 100; ++x)
            if (image.At(x, y) == 15) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    EXPECT_EQ(left, 100 + 1 - 30);
    EXPECT_EQ(right, 99);
}

// The ink of colour in the image: left, right, top and bottom, -1 each when there is none.
struct Ink {
    int left = -1, right = -1, top = -1, bottom = -1;
};
Ink InkOf(const Canvas& image, std::uint8_t colour) {
    Ink ink;
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x)
            if (image.At(x, y) == colour) {
                ink.left = ink.left < 0 ? x : std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
                ink.top = ink.top < 0 ? y : std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y);
            }
    return ink;
}

TEST(ComposePictureTest, ShownSmallerATextHoldsItsAnchorsPlaceAndGetsAnOutline) {
    // A count that ends 3 pixels before an axis at x = 100, as the graph writes it: "21"
    // takes 12 pixels (11 of ink), so it starts at 85.
    Picture picture;
    picture.canvas.Reset(200, 100, 0);
    picture.canvas.FillRect(100, 0, 102, 99, 15);
    struct Case {
        TextAnchor anchor;
        int left, top;  // of the count's ink in the half-size image
    } cases[] = {
        {TextAnchor::TopLeft, 43, 20},      // its left edge halved: it runs into the axis at 50
        {TextAnchor::TopMiddle, 40, 20},    // its middle, 91, halved
        {TextAnchor::TopRight, 37, 20},     // its end, 97, halved: it ends before the axis
        {TextAnchor::MiddleRight, 37, 18},  // the same, and its 7 rows about its level, 43.5 halved
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.anchor));
        picture.texts = {{85, 40, "21", SmallFont, 4, 14, c.anchor}};
        // At its own size the anchor changes nothing, and there is no outline.
        Canvas own = ComposePicture(picture, 200, 100);
        Ink ownInk = InkOf(own, 14);
        EXPECT_EQ(ownInk.left, 85);
        EXPECT_EQ(own.At(100, 45), 15);
        Canvas half = ComposePicture(picture, 100, 50);
        Ink ink = InkOf(half, 14);
        EXPECT_EQ(ink.left, c.left);
        EXPECT_EQ(ink.top, c.top);
        EXPECT_EQ(ink.right - ink.left, ownInk.right - ownInk.left) << "the text keeps its size";
        if (c.anchor == TextAnchor::TopRight || c.anchor == TextAnchor::MiddleRight) {
            EXPECT_LT(ink.right, InkOf(half, 15).left);
        }
    }
    // Where a text that kept its size reaches the axis, the axis gives way to a pixel of
    // the background around every stroke, so that the digit does not merge with the line;
    // at its own size the picture is drawn as it is.
    picture.texts = {{97, 10, "1", SmallFont, 4, 14}};
    auto touchesTheAxis = [](const Canvas& image) {
        for (int y = 1; y + 1 < image.Height(); ++y)
            for (int x = 1; x + 1 < image.Width(); ++x)
                if (image.At(x, y) == 14)
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx)
                            if (image.At(x + dx, y + dy) == 15) return true;
        return false;
    };
    EXPECT_TRUE(touchesTheAxis(ComposePicture(picture, 200, 100)));
    Canvas half = ComposePicture(picture, 100, 50);
    Ink digit = InkOf(half, 14);
    EXPECT_LE(digit.left, 50);
    EXPECT_GE(digit.right, 50) << "the digit lies across the axis";
    EXPECT_FALSE(touchesTheAxis(half));
}

// Every printable character of every font, drawn alone on a canvas with a margin, at the
// sizes the program and its fonts can take.
struct GlyphBox {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    int pixels = 0;
};

GlyphBox InkOf(const Canvas& canvas) {
    GlyphBox box;
    for (int y = 0; y < canvas.Height(); ++y)
        for (int x = 0; x < canvas.Width(); ++x)
            if (canvas.At(x, y) != 0) {
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.top = std::min(box.top, y);
                box.bottom = std::max(box.bottom, y);
                ++box.pixels;
            }
    return box;
}

TEST(StrokeFontTest, EveryGlyphStaysInsideItsCell) {
    constexpr int Margin = 20;
    struct Scale {
        int size;
        double zoom;
    };
    std::vector<Scale> scales;
    for (int size = 1; size <= 10; ++size) scales.push_back({size, 1.0});
    for (double zoom : {1.2, 1.5, 2.25, 3.1}) scales.push_back({4, zoom});  // pictures shown larger
    for (int font = 0; font < StrokeFontCount; ++font)
        for (const Scale& scale : scales) {
            int size = scale.size;
            GlyphMetrics m = FontMetrics(font, size, scale.zoom);
            for (char ch = ' '; ch <= '~'; ++ch) {
                SCOPED_TRACE(std::string(StrokeFontName(font)) + " size " + std::to_string(size) + " zoom " +
                             std::to_string(scale.zoom) + " '" + ch + "'");
                Canvas canvas(m.advance + 2 * Margin, m.cellHeight + 2 * Margin, 0);
                DrawStrokeText(canvas, font, size, Margin, Margin, std::string(1, ch), 15, scale.zoom);
                GlyphBox ink = InkOf(canvas);
                if (ch == ' ') {
                    EXPECT_EQ(ink.pixels, 0);
                    continue;
                }
                ASSERT_GT(ink.pixels, 0);
                EXPECT_GE(ink.left, Margin);
                EXPECT_GE(ink.top, Margin);
                // One column stays free, so that neighbours never touch.
                EXPECT_LT(ink.right, Margin + m.advance - 1);
                EXPECT_LT(ink.bottom, Margin + m.cellHeight);
            }
        }
}

TEST(StrokeFontTest, SmallFontAtSizeFourIsSevenPixelsHighAndSixAcross) {
    GlyphMetrics m = FontMetrics(SmallFont, 4);
    EXPECT_EQ(m.capHeight, 7);
    EXPECT_EQ(m.advance, 6);
    EXPECT_EQ(TextWidth(SmallFont, 4, "any key"), 42);
    for (char ch : std::string("HE0")) {
        SCOPED_TRACE(ch);
        Canvas canvas(10, 12, 0);
        DrawStrokeText(canvas, SmallFont, 4, 0, 0, std::string(1, ch), 15);
        GlyphBox ink = InkOf(canvas);
        EXPECT_EQ(ink.top, 0);
        EXPECT_EQ(ink.bottom, 6);
    }
    Canvas canvas(10, 12, 0);
    DrawStrokeText(canvas, SmallFont, 4, 0, 0, "g", 15);
    EXPECT_EQ(InkOf(canvas).bottom, 8);  // descenders go below the baseline
}

// Legibility at the graph's size: no two characters of a font may look the same, or a
// typo in the stroke table would go unnoticed.
TEST(StrokeFontTest, EveryCharacterOfEveryFontLooksDifferentAtSizeFour) {
    for (int font = 0; font < StrokeFontCount; ++font) {
        SCOPED_TRACE(StrokeFontName(font));
        GlyphMetrics m = FontMetrics(font, 4);
        std::map<std::string, char> seen;
        for (char ch = '!'; ch <= '~'; ++ch) {
            Canvas canvas(m.advance, m.cellHeight, 0);
            DrawStrokeText(canvas, font, 4, 0, 0, std::string(1, ch), 15);
            auto [at, fresh] = seen.emplace(std::string(canvas.Pixels().begin(), canvas.Pixels().end()), ch);
            EXPECT_TRUE(fresh) << "'" << ch << "' looks like '" << at->second << "'";
        }
    }
}

TEST(StrokeFontTest, FontsAreKnownByTheirRegisteredNames) {
    struct Case {
        const char* name;
        int font;
    } cases[] = {{"Gothic", GothicFont}, {"SansSerif", SansSerifFont},
                 {"Small", SmallFont},   {"Triplex", TriplexFont},
                 {"small", -1},          {"Script", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(StrokeFontByName(c.name), c.font);
    }
    // The four fonts draw the same text differently.
    std::set<std::string> looks;
    for (int font = 0; font < StrokeFontCount; ++font) {
        Canvas canvas(200, 40, 0);
        DrawStrokeText(canvas, font, 4, 0, 0, "Lunavue", 15);
        looks.insert(std::string(canvas.Pixels().begin(), canvas.Pixels().end()));
    }
    EXPECT_EQ(looks.size(), 4u);
}
}  // namespace
