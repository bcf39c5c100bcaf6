#pragma once
#include <string>

#include "console/graphics/canvas.h"

// The canvas as a kitty graphics image, shown at the cursor across columns x rows cells
// (the terminal scales it), the cursor left where it is, replies suppressed. It goes as a
// PNG of its palette (f=100) where that is the shorter, else in RGB as
// EncodeKittyRgbImage sends it.
std::string EncodeKittyImage(const Canvas& image, int id, int columns, int rows);
// The canvas in RGB (f=24), zlib-compressed (o=z) where the build has zlib.
std::string EncodeKittyRgbImage(const Canvas& image, int id, int columns, int rows);
// Takes the image off the screen and out of the terminal's memory.
std::string KittyImageRemoval(int id);

// Base64 payload bytes per chunk.
constexpr int KittyChunkSize = 4096;

// Whether the build sends the pixels compressed, and can send them as a PNG at all.
#ifdef LUNAVUE_HAVE_ZLIB
constexpr bool KittyPixelsCompressed = true;
#else
constexpr bool KittyPixelsCompressed = false;
#endif

// The filter every row of a PNG goes through before deflate; EachRow takes for each row
// the filter whose bytes sum smallest as signed values, the usual guess at what deflates
// best.
enum class PngRowFilter { None, Sub, Up, Average, Paeth, EachRow };

// How a palette PNG is packed: its rows' filter and zlib's level (0..9), memory level
// (1..9) and strategy (a Z_*_STRATEGY, Z_FILTERED or Z_RLE value).
struct PngPacking {
    PngRowFilter filter = PngRowFilter::None;
    int level = 9;
    int memoryLevel = 9;
    int strategy = 0;
};

// What the kitty images are packed with. On the graph's pictures filter 0 deflates
// smaller than any other filter and than a filter chosen for each row; level 8 with
// Z_FILTERED (1) comes within 3 % of the least zlib gives them, in about two thirds of
// level 9's time (lunavue_bench prints the least and what this packing takes).
constexpr PngPacking KittyPngPacking{PngRowFilter::None, 8, 8, 1};

// The canvas as a PNG file: colour type 3 at 4 bits a pixel, its palette the colours it
// uses in the order of their numbers. Empty where the build has no zlib, and for a
// canvas without pixels, which a PNG cannot hold.
std::string PalettePng(const Canvas& image, const PngPacking& packing = KittyPngPacking);
