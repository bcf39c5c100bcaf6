#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "console/cp437.h"
#include "console/graphics/canvas.h"
#include "console/graphics/cell_picture.h"
#include "console/graphics/display_modes.h"
#include "console/graphics/kitty_encoder.h"
#include "console/palette.h"
#include "console/graphics/sixel_encoder.h"
#include "console/graphics/stroke_font.h"
#include "console/graphics/terminal_replies.h"
#include "console/terminal_profile.h"
#include "tests/support/graphics_decoders.h"

namespace {
// ---------------------------------------------------------------------------------------
// A picture with every colour the graph uses, thin strokes, bars and text.
Canvas SamplePicture(int width, int height) {
    Canvas canvas(width, height, 0);
    canvas.Line(10, height - 10, 10, 10, 15, 3);
    canvas.Line(10, height - 10, width - 10, height - 10, 15, 3);
    const std::uint8_t colours[] = {1, 2, 3, 5, 6};
    for (int i = 0; i < 5; ++i) canvas.FillRect(20 + i * 9, height - 40 + i * 3, 24 + i * 9, height - 12, colours[i]);
    DrawStrokeText(canvas, SmallFont, 4, 14, 2, "Bleeding 40", 15);
    return canvas;
}

TEST(SixelEncoderTest, DecodesToTheCanvasItWasMadeOf) {
    struct Case {
        int width, height;
    } cases[] = {{64, 48}, {37, 13}, {1, 1}, {200, 7}};  // bands full, cut short, a single pixel
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        Canvas canvas = SamplePicture(c.width, c.height);
        Canvas decoded = DecodeSixel(EncodeSixel(canvas));
        EXPECT_TRUE(decoded == canvas);  // every pixel painted, none left out (255)
    }
}

TEST(SixelEncoderTest, RunsAreCompressedAndRegistersOnlyForColoursUsed) {
    Canvas canvas(100, 6, 0);
    canvas.FillRect(0, 0, 99, 5, 2);
    std::string bytes = EncodeSixel(canvas);
    EXPECT_NE(bytes.find("!100~"), std::string::npos) << bytes;
    EXPECT_NE(bytes.find("#2;2;0;67;0"), std::string::npos);
    EXPECT_EQ(bytes.find("#0;2"), std::string::npos);
    EXPECT_LT(bytes.size(), 40u);
}

// Every colour in every place, a new one each pixel: what compresses worst.
Canvas NoisePicture(int width, int height) {
    Canvas canvas(width, height, 0);
    std::uint32_t state = 12345;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            state = state * 1103515245u + 12345u;
            canvas.Plot(x, y, static_cast<std::uint8_t>((state >> 16) & 15));
        }
    return canvas;
}

int ColoursUsed(const Canvas& canvas) {
    bool used[16] = {};
    for (std::uint8_t colour : canvas.Pixels()) used[colour & 15] = true;
    return static_cast<int>(std::count(std::begin(used), std::end(used), true));
}

TEST(KittyEncoderTest, DecodesToTheCanvasInChunksWithPlacementKeys) {
    if (KittyPixelsCompressed && !PngReaderBuilt) GTEST_SKIP() << "built without libpng: the PNG cannot be read back";
    struct Case {
        const char* name;
        Canvas canvas;
        bool png;            // shorter as a PNG than in RGB, where the build has zlib
        bool severalChunks;  // what the case is for, checked so that it stays so
    } cases[] = {
        {"the graph's size", SamplePicture(640, 480), true, !KittyPixelsCompressed},
        {"2 x 2: the PNG's chunks outweigh its pixels", SamplePicture(2, 2), false, false},
        {"one long row, mostly of one colour: shorter in RGB", SamplePicture(1366, 1), false, !KittyPixelsCompressed},
        {"noise", NoisePicture(640, 480), true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string sent = EncodeKittyImage(c.canvas, 9, 60, 22);
        KittyImage image = DecodeKitty(sent);
        EXPECT_TRUE(image.canvas == c.canvas);
        EXPECT_EQ(image.chunks, static_cast<int>((image.payloadBytes + KittyChunkSize - 1) / KittyChunkSize));
        if (c.severalChunks) {
            EXPECT_GT(image.chunks, 1) << "the case is there to be sent in chunks";
        }
        EXPECT_TRUE(image.lastChunkEnds);
        EXPECT_EQ(KeyValue(image.keys, "a"), "T");
        const std::string rgb = EncodeKittyRgbImage(c.canvas, 9, 60, 22);
        if (KittyPixelsCompressed && c.png) {
            EXPECT_EQ(KeyValue(image.keys, "f"), "100");
            EXPECT_EQ(KeyValue(image.keys, "o"), "");
            EXPECT_LT(sent.size(), rgb.size());
            EXPECT_EQ(image.pngFacts.bitDepth, 4);
            EXPECT_EQ(image.pngFacts.colourType, 3);
            EXPECT_EQ(image.pngFacts.paletteEntries, ColoursUsed(c.canvas));
        } else {
            EXPECT_EQ(sent, rgb);
            EXPECT_EQ(KeyValue(image.keys, "f"), "24");
            EXPECT_EQ(KeyValue(image.keys, "o"), KittyPixelsCompressed ? "z" : "");
            EXPECT_EQ(KeyValue(image.keys, "s"), std::to_string(c.canvas.Width()));
            EXPECT_EQ(KeyValue(image.keys, "v"), std::to_string(c.canvas.Height()));
            // The same placement with the PNG in one chunk would have been no shorter.
            if (KittyPixelsCompressed) {
                const size_t png = (PalettePng(c.canvas).size() + 2) / 3 * 4;
                ASSERT_LE(png, static_cast<size_t>(KittyChunkSize));
                EXPECT_LE(sent.size(), std::string("\x1b_Ga=T,f=100,i=9,c=60,r=22,C=1,q=2,m=0;\x1b\\").size() + png);
            }
        }
        EXPECT_EQ(KeyValue(image.keys, "i"), "9");
        EXPECT_EQ(KeyValue(image.keys, "c"), "60");
        EXPECT_EQ(KeyValue(image.keys, "r"), "22");
        EXPECT_EQ(KeyValue(image.keys, "C"), "1");
        EXPECT_EQ(KeyValue(image.keys, "q"), "2");
    }
    EXPECT_EQ(KittyImageRemoval(9), "\x1b_Ga=d,d=I,i=9,q=2\x1b\\");
}

// Every colour at widths odd and even, the last pixel of each row a colour of its own so
// that the low nibble of an odd row's last byte is seen; under each filter, as libpng
// undoes it.
TEST(KittyEncoderTest, APalettePngHoldsEveryPixelAtAnyWidthUnderEachFilter) {
    if (!KittyPixelsCompressed) GTEST_SKIP() << "built without zlib: no PNG is made";
    if (!PngReaderBuilt) GTEST_SKIP() << "built without libpng: the PNG cannot be read back";
    auto allColours = [](int width, int height) {
        Canvas canvas(width, height, 0);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                canvas.Plot(x, y, static_cast<std::uint8_t>(x == width - 1 ? 15 - y % 16 : (x * 7 + y * 3) % 16));
        return canvas;
    };
    Canvas gaps(9, 4, 0);  // colours far apart in the palette, most of it unused
    gaps.FillRect(2, 0, 6, 3, 12);
    gaps.Plot(8, 3, 9);
    struct Case {
        const char* name;
        Canvas canvas;
    } cases[] = {
        {"17 x 5", allColours(17, 5)},    {"16 x 3", allColours(16, 3)},    {"1 x 16", allColours(1, 16)},
        {"3 x 7", allColours(3, 7)},      {"33 x 2", allColours(33, 2)},    {"one pixel", Canvas(1, 1, 6)},
        {"three colours of 9 x 4", gaps}, {"noise", NoisePicture(101, 37)},
    };
    for (const Case& c : cases)
        for (PngRowFilter filter : {PngRowFilter::None, PngRowFilter::Sub, PngRowFilter::Up, PngRowFilter::Average,
                                    PngRowFilter::Paeth, PngRowFilter::EachRow}) {
            SCOPED_TRACE(std::string(c.name) + ", filter " + std::to_string(static_cast<int>(filter)));
            PngPacking packing = KittyPngPacking;
            packing.filter = filter;
            Canvas decoded;
            PngFacts facts;
            EXPECT_EQ(ReadPngCanvas(PalettePng(c.canvas, packing), decoded, facts), "");
            EXPECT_TRUE(decoded == c.canvas);
            EXPECT_EQ(facts.bitDepth, 4);
            EXPECT_EQ(facts.colourType, 3);
            EXPECT_EQ(facts.paletteEntries, ColoursUsed(c.canvas));
        }
    EXPECT_EQ(PalettePng(Canvas(0, 5, 0)), "") << "a PNG holds at least one pixel";
}

// The graph is mostly one colour with a few lines: compressed, its 921,600 bytes of
// pixels go in a few kilobytes.
TEST(KittyEncoderTest, AGraphLikePictureGoesInAFractionOfItsPixels) {
    if (!KittyPixelsCompressed) GTEST_SKIP() << "built without zlib: the pixels go raw";
    Canvas canvas = SamplePicture(640, 480);
    EXPECT_LT(EncodeKittyImage(canvas, 9, 80, 24).size(), 640u * 480u * 3u / 50u);
}

// ---------------------------------------------------------------------------------------
constexpr CellStyle Colour16{true, ColourDepth::Ansi16, false};

TEST(CellPictureTest, ACellShowsTheColourThatCoversAtLeastHalfOfIt) {
    Picture picture;
    picture.canvas.Reset(32, 16, 0);           // 4 x 2 cells of 8 x 8 pixels
    picture.canvas.FillRect(0, 0, 7, 3, 1);    // cell (0,0): upper half blue
    picture.canvas.FillRect(8, 0, 15, 7, 2);   // cell (1,0): all green
    picture.canvas.FillRect(16, 5, 23, 7, 6);  // cell (2,0): three rows of eight brown
    picture.canvas.Plot(28, 2, 15);            // cell (3,0): one stray pixel
    picture.canvas.Line(1, 8, 1, 15, 15, 3);   // cell (0,1): a thick line on the canvas, 3 of 8 columns
    picture.canvas.FillRect(8, 8, 15, 15, 2);  // cell (1,1): green, with a blue corner
    picture.canvas.FillRect(12, 12, 15, 15, 1);
    picture.canvas.FillRect(16, 8, 23, 11, 5);  // cell (2,1): half magenta, a quarter cyan, a quarter black
    picture.canvas.FillRect(20, 12, 23, 15, 3);
    picture.canvas.FillRect(24, 8, 31, 10, 3);  // cell (3,1): three rows cyan and one blue: half of it
    picture.canvas.FillRect(24, 11, 31, 11, 1);
    CellPicture cells = FoldPicture(picture, 4, 2, Colour16);
    struct Case {
        int column, row;
        std::uint8_t background;
    } cases[] = {
        {0, 0, 1}, {1, 0, 2}, {2, 0, 0},  // less than half: the end of a bar falls on the nearer border
        {3, 0, 0}, {0, 1, 0},             // a stroke thinner than half a cell does not show
        {1, 1, 2}, {2, 1, 5}, {3, 1, 3},  // the most frequent of the colours that cover it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.column) + "," + std::to_string(c.row));
        EXPECT_EQ(cells.At(c.column, c.row), (CellGlyph{U' ', 15, c.background}));  // a blank: no glyph to leave gaps
    }
    struct Mono {
        bool ascii;
        const char* row0;
        const char* row1;
    } monos[] = {{false, "\u2593\u2592  ", " \u2592\u25A0\u2591"}, {true, "#=  ", " =%:"}};
    for (const Mono& m : monos) {
        SCOPED_TRACE(m.ascii ? "ASCII monochrome" : "monochrome");
        CellPicture mono = FoldPicture(picture, 4, 2, {false, ColourDepth::Ansi16, m.ascii});
        EXPECT_EQ(mono.RowText(0), m.row0);
        EXPECT_EQ(mono.RowText(1), m.row1);
        // Marks asked for in colour: the same characters, in black on the colours.
        CellPicture marked = FoldPicture(picture, 4, 2, {true, ColourDepth::Ansi16, m.ascii, 0, true});
        EXPECT_EQ(marked.RowText(0), m.row0);
        EXPECT_EQ(marked.RowText(1), m.row1);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.column) + "," + std::to_string(c.row));
            EXPECT_EQ(marked.At(c.column, c.row).background, c.background);
            if (c.background != 0) {
                EXPECT_EQ(marked.At(c.column, c.row).foreground, BlackColour);
            }
        }
    }
}

// Brown and light grey are sent as the text screens send them, so the graph and the
// calendars agree: from the 256 at sixteen colours where the terminal takes them (under
// GNU screen the grey alone).
TEST(CellPictureTest, BrownIsNotYellowWhereTheTerminalHasTheFixed256) {
    Picture picture;
    picture.canvas.Reset(32, 16, 0);
    picture.canvas.FillRect(8, 0, 15, 7, 6);  // cell (1,0)
    const std::uint16_t xterm = ProfileFrom(nullptr, "xterm", nullptr, nullptr, "UTF-8").from256;
    const std::uint16_t screen = ProfileFrom(nullptr, "screen", nullptr, "1234.pts-0.host", "UTF-8").from256;
    struct Case {
        CellStyle style;
        const char* brown;
        const char* start;  // the grey on black the cells begin from
    } cases[] = {
        {{true, ColourDepth::Ansi16, false, xterm}, "48;5;130m", "\x1b[0;38;5;248;40m"},
        {{true, ColourDepth::Ansi16, false, screen}, "43m", "\x1b[0;38;5;248;40m"},
        {{true, ColourDepth::Ansi16, false, 0}, "43m", "\x1b[0;37;40m"},
        {{true, ColourDepth::TrueColour, false, xterm}, "48;2;170;85;0m", "\x1b[0;38;2;170;170;170;48;2;0;0;0m"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.brown);
        std::string bytes = EncodeCells(FoldPicture(picture, 4, 2, c.style), c.style);
        EXPECT_NE(bytes.find(c.brown), std::string::npos) << bytes;
        EXPECT_EQ(bytes.rfind(c.start, 0), 0u) << bytes;
    }
}

TEST(CellPictureTest, LinesAlongTheAxesMeetInLineCharactersEveryConsoleFontHas) {
    Picture picture;
    picture.canvas.Reset(80, 40, 0);  // 10 x 5 cells of 8 x 8 pixels
    picture.lines = {
        {4, 36, 4, 4, 15},    // a y axis, drawn upwards
        {4, 36, 76, 36, 15},  // its x axis from the same corner
        {4, 20, 76, 20, 15},  // a line across the middle
        {44, 4, 44, 36, 15},  // and one down through it
    };
    struct Case {
        const char* what;
        bool ascii;
        std::vector<std::string> rows;
    } cases[] = {
        {"box characters",
         false,
         {"\u2502    \u2502    ", "\u2502    \u2502    ",
          "\u251C\u2500\u2500\u2500\u2500\u253C\u2500\u2500\u2500\u2500", "\u2502    \u2502    ",
          "\u2514\u2500\u2500\u2500\u2500\u2534\u2500\u2500\u2500\u2500"}},
        {"ASCII", true, {"|    |    ", "|    |    ", "+----+----", "|    |    ", "+----+----"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CellPicture cells = FoldPicture(picture, 10, 5, {true, ColourDepth::Ansi16, c.ascii});
        for (int row = 0; row < 5; ++row) EXPECT_EQ(cells.RowText(row), c.rows[static_cast<size_t>(row)]) << row;
        EXPECT_EQ(cells.At(0, 4), (CellGlyph{U"\u2514+"[c.ascii ? 1 : 0], 15, 0}));
    }
    // The Linux console's font carries code page 437: every line character is in it.
    CellPicture cells = FoldPicture(picture, 10, 5, Colour16);
    for (const CellGlyph& cell : cells.cells) {
        if (cell.ch >= 0x80) {
            EXPECT_GE(Cp437FromUnicode(cell.ch), 0) << std::hex << static_cast<int>(cell.ch);
        }
    }
}

TEST(CellPictureTest, TextsStandAsCharactersAndLeaveTheirAxisAlone) {
    // The graph's first panel on a 640 x 200 screen, in 80 x 25 cells of 8 x 8 pixels,
    // with its lines kept beside the canvas as a cell display keeps them.
    Picture picture;
    picture.canvas.Reset(640, 200, 0);
    picture.lines = {{10, 89, 10, 10, 15}, {10, 89, 203, 89, 15}, {223, 89, 416, 89, 15}, {436, 89, 629, 89, 15}};
    picture.canvas.FillRect(64, 40, 71, 90, 1);  // a bar reaching into the x axis's row
    picture.texts = {
        {102, 3, "Bleeding", SmallFont, 4, 15},  // title: row 0, free
        {5, 90, "0", SmallFont, 4, 15},          // x label under the axis: the axis's row is taken
        {29, 90, "5", SmallFont, 4, 15},
        {410, 90, "40", SmallFont, 4, 15},        // the second panel's last label, 10 pixels before
        {431, 90, "0", SmallFont, 4, 15},         // the third's first: kept apart by a cell
        {1, 63, "1", SmallFont, 4, 15},           // y label left of the axis: next to it, not moved
        {599, 90, "35", SmallFont, 4, 15},        // a label of the third panel, 9 pixels above:
        {599, 99, "Press", SmallFont, 4, 15},     // the text goes a row lower than its own
        {599, 107, "any key", SmallFont, 4, 15},  // would run past the right edge: moved left
    };
    CellPicture cells = FoldPicture(picture, 80, 25, Colour16);
    struct Case {
        int row;
        std::string text;
        int column;
    } cases[] = {{0, "Bleeding", 12}, {12, "0", 0},   {12, "5", 3},      {12, "40", 51},     {12, "0", 54},
                 {7, "1", 0},         {12, "35", 74}, {13, "Press", 74}, {14, "any key", 73}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        for (size_t i = 0; i < c.text.size(); ++i) {
            EXPECT_EQ(cells.At(c.column + static_cast<int>(i), c.row).ch, static_cast<char32_t>(c.text[i]));
            EXPECT_EQ(cells.At(c.column + static_cast<int>(i), c.row).background, 0);
        }
    }
    EXPECT_EQ(cells.At(1, 11), (CellGlyph{U'\u2514', 15, 0}));  // the axes' corner
    EXPECT_EQ(cells.At(1, 5), (CellGlyph{U'\u2502', 15, 0}));   // the y axis
    EXPECT_EQ(cells.At(8, 10), (CellGlyph{U' ', 15, 1}));       // the bar, up to the row above the axis
    EXPECT_EQ(cells.At(8, 11), (CellGlyph{U'\u2500', 15, 0}));  // and no stub of it on the axis
}

TEST(CellPictureTest, EncodedCellsDecodeToTheFoldedPicture) {
    Picture picture;
    picture.canvas = SamplePicture(640, 200);
    picture.lines = {{10, 190, 10, 10, 15}, {10, 190, 630, 190, 15}};
    picture.texts = {{300, 100, "Press", SmallFont, 4, 15}};
    struct Case {
        const char* what;
        CellStyle style;
    } cases[] = {
        {"16 colours", {true, ColourDepth::Ansi16, false}},
        {"256 colours", {true, ColourDepth::Indexed256, false}},
        {"24-bit colour", {true, ColourDepth::TrueColour, false}},
        {"ASCII in colour", {true, ColourDepth::Ansi16, true}},
        {"monochrome", {false, ColourDepth::TrueColour, false}},
        {"ASCII monochrome", {false, ColourDepth::Ansi16, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CellPicture cells = FoldPicture(picture, 80, 25, c.style);
        std::string bytes = EncodeCells(cells, c.style);
        if (!c.style.colour) {  // no colours at all: the only SGR resets
            for (size_t at = bytes.find("\x1b["); at != std::string::npos; at = bytes.find("\x1b[", at + 1)) {
                size_t end = bytes.find_first_of("HJlm", at + 2);
                if (bytes[end] == 'm') {
                    EXPECT_EQ(bytes.substr(at, end - at + 1), "\x1b[0m");
                }
            }
        }
        if (c.style.ascii) {
            for (unsigned char byte : bytes) ASSERT_LT(byte, 0x7f);
        }
        CellScreen screen = DecodeCells(bytes, 80, 25);
        for (int row = 0; row < 25; ++row)
            for (int column = 0; column < 80; ++column) {
                if (row == 24 && column == 79) continue;  // left unwritten: it would scroll
                const CellGlyph& want = cells.At(column, row);
                const CellGlyph& got = screen.At(column, row);
                SCOPED_TRACE(std::to_string(column) + "," + std::to_string(row));
                ASSERT_EQ(got.ch, want.ch);
                if (!c.style.colour) continue;
                ASSERT_EQ(got.background, want.background);
                if (want.ch != U' ') {
                    ASSERT_EQ(got.foreground, want.foreground);
                }
            }
    }
}

// ---------------------------------------------------------------------------------------
std::string Feed(ReplyCollector& collector, const std::string& bytes) {
    std::string keys;
    collector.Feed(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), keys);
    return keys;
}

TEST(TerminalRepliesTest, RepliesAreSeparatedFromKeysEvenWhenSplit) {
    ReplyCollector collector;
    std::string keys = Feed(collector, "a\x1b_Gi=31;OK\x1b\\\x1b[A\x1b[4;480;6");
    keys += Feed(collector, "40t\x1b[6;16;8tq\x1b\x1b[?62;");
    EXPECT_FALSE(collector.Complete());
    keys += Feed(collector, "4;22c");
    EXPECT_TRUE(collector.Complete());
    EXPECT_EQ(keys, "a\x1b[Aq\x1b");  // the Up key and a lone Escape stay keys
    EXPECT_EQ(collector.Replies(), "\x1b_Gi=31;OK\x1b\\\x1b[4;480;640t\x1b[6;16;8t\x1b[?62;4;22c");
    ReplyCollector cut;
    keys = Feed(cut, "x\x1b[");
    cut.Finish(keys);
    EXPECT_EQ(keys, "x\x1b[");
    EXPECT_FALSE(cut.Complete());
}

// The text area's size in characters (CSI 8 ; rows ; columns t), even when split; other
// window reports and a malformed one tell nothing of it.
TEST(TerminalRepliesTest, TheTextAreaSizeIsReadFromItsReport) {
    struct Case {
        const char* what;
        std::vector<std::string> parts;
        int rows, columns;
    } cases[] = {
        {"whole", {"\x1b[8;25;80t"}, 25, 80},
        {"split, beside a key", {"k\x1b[8;2", "4;8", "0t\x1b[?62c"}, 24, 80},
        {"the later of two", {"\x1b[8;24;80t\x1b[8;25;80t"}, 25, 80},
        {"the pixel size is another report", {"\x1b[4;400;640t"}, 0, 0},
        {"a number missing", {"\x1b[8;;80t"}, 0, 0},
        {"a colon between the numbers", {"\x1b[8;25:80t"}, 0, 0},
        {"a number too many", {"\x1b[8;25;80;1t"}, 0, 0},
        {"nothing", {"\x1b[?62c"}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReplyCollector collector;
        for (const std::string& part : c.parts) Feed(collector, part);
        EXPECT_EQ(collector.ReportedRows(), c.rows);
        EXPECT_EQ(collector.ReportedColumns(), c.columns);
    }
}

TEST(TerminalRepliesTest, AnswersTellWhatTheTerminalShows) {
    struct Case {
        const char* what;
        std::string replies;
        bool answered, kitty, sixel;
        int windowWidth, windowHeight, cellWidth, cellHeight;
    } cases[] = {
        {"xterm as vt340", "\x1b[4;600;968t\x1b[6;24;12t\x1b[?63;1;2;3;4;6;9;15;16;22;29c", true, false, true, 968, 600,
         12, 24},
        {"kitty", "\x1b_Gi=31;OK\x1b\\\x1b[4;800;1200t\x1b[?62;c", true, true, false, 1200, 800, 0, 0},
        {"kitty error is no support", "\x1b_Gi=31;ENOTSUPPORTED:no\x1b\\\x1b[?62;c", true, false, false, 0, 0, 0, 0},
        {"tmux without sixel", "\x1b[?1;2c", true, false, false, 0, 0, 0, 0},
        {"class 4 is no sixel", "\x1b[?4;6c", true, false, false, 0, 0, 0, 0},
        {"nothing", "", false, false, false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TerminalAnswers a = ReadAnswers(c.replies);
        EXPECT_EQ(a.answered, c.answered);
        EXPECT_EQ(a.kittyImages, c.kitty);
        EXPECT_EQ(a.sixel, c.sixel);
        EXPECT_EQ(a.windowWidth, c.windowWidth);
        EXPECT_EQ(a.windowHeight, c.windowHeight);
        EXPECT_EQ(a.cellWidth, c.cellWidth);
        EXPECT_EQ(a.cellHeight, c.cellHeight);
    }
}

bool AllRegistered(const char*) { return true; }
bool NoImages(const char* driver) { return std::string(driver) != "EGA-VGA" && std::string(driver) != "AT&T"; }
bool NothingRegistered(const char*) { return false; }

TEST(DisplayChoiceTest, TheBestDisplayTheTerminalCanShow) {
    TerminalAnswers kittyAndSixel;
    kittyAndSixel.answered = kittyAndSixel.kittyImages = kittyAndSixel.sixel = true;
    TerminalAnswers sixel;
    sixel.answered = sixel.sixel = true;
    TerminalAnswers plain;
    plain.answered = true;
    TerminalAnswers silent;
    struct Case {
        const char* what;
        TerminalAnswers answers;
        bool isTerminal;
        int columns, rows;
        bool (*registered)(const char*);
        const char* driver;  // nullptr: none
        bool colour = true;
        bool marks = false;
    } cases[] = {
        {"kitty before sixel", kittyAndSixel, true, 80, 25, AllRegistered, "EGA-VGA"},
        {"sixel", sixel, true, 80, 25, AllRegistered, "AT&T"},
        {"plain terminal", plain, true, 80, 25, AllRegistered, "CGA"},
        {"silent terminal", silent, true, 80, 25, AllRegistered, "CGA"},
        {"large plain terminal", plain, true, 120, 50, AllRegistered, "PC-3720"},
        {"wide but short", plain, true, 200, 40, AllRegistered, "CGA"},
        {"not a terminal", kittyAndSixel, false, 80, 25, AllRegistered, "Hercules"},
        {"image drivers missing", kittyAndSixel, true, 80, 25, NoImages, "CGA"},
        {"nothing registered", sixel, true, 80, 25, NothingRegistered, nullptr},
        {"no colour: monochrome cells, not a picture", kittyAndSixel, true, 80, 25, AllRegistered, "Hercules", false},
        {"no colour in a large terminal", plain, true, 120, 50, AllRegistered, "Hercules", false},
        {"marks asked for: hatched colour cells, not a picture", kittyAndSixel, true, 80, 25, AllRegistered, "CGA",
         true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DisplayMode* mode =
            ChooseDisplay(c.answers, c.isTerminal, c.columns, c.rows, c.registered, c.colour, c.marks);
        if (c.driver == nullptr) {
            EXPECT_EQ(mode, nullptr);
        } else {
            ASSERT_NE(mode, nullptr);
            EXPECT_STREQ(mode->driver, c.driver);
        }
    }
}
}  // namespace
