/*
 * Writes the picture's size, defines the colours that occur in it, then draws it in bands of six
 * rows from top to bottom. Within a band each colour present gets its own pass over the full
 * width, and the passes lie over one another. A pixel is set only in the pass of its own colour,
 * so their order does not matter.
 */
#include "console/graphics/sixel_encoder.h"

#include <cstdint>

#include "console/palette.h"

namespace {
// DCS with 1:1 pixels and painted pixels only (P2 = 1); raster attributes follow.
constexpr char SixelStart[] = "\x1bP9;1;0q";
constexpr char SixelEnd[] = "\x1b\\";
constexpr int BandHeight = 6;
constexpr char SixelBase = 63;  // '?' is a column of six unset pixels

// Sixel colour levels run from 0 to 100. Adding 127 rounds to the nearest: 170 gives 17127 / 255 =
// 67.
int Percent(std::uint8_t level) { return (level * 100 + 127) / 255; }

void AppendRun(std::string& out, char sixel, int count) {
    // A repeat costs at least three characters, so it pays from four on: !4~ is shorter than ~~~~,
    // while !3~ saves nothing over ~~~.
    if (count >= 4) {
        out += '!';
        out += std::to_string(count);
        out += sixel;
    } else {
        out.append(static_cast<size_t>(count), sixel);
    }
}
}  // namespace

std::string EncodeSixel(const Canvas& image) {
    std::string out = SixelStart;
    // Appended piece by piece: "text" + string trips a false alarm of GCC 12 at -O3.
    out += "\"1;1;";
    out += std::to_string(image.Width());
    out += ';';
    out += std::to_string(image.Height());
    bool used[PaletteSize] = {};
    for (std::uint8_t colour : image.Pixels()) used[colour & 15] = true;
    for (int colour = 0; colour < PaletteSize; ++colour) {
        // The palette index doubles as the sixel colour number, so the passes below can select a
        // colour by the same index.
        if (!used[colour]) continue;
        const Rgb& rgb = Palette[colour];
        out += '#';
        out += std::to_string(colour);
        out += ";2;";
        out += std::to_string(Percent(rgb.r));
        out += ';';
        out += std::to_string(Percent(rgb.g));
        out += ';';
        out += std::to_string(Percent(rgb.b));
    }
    std::string line;
    for (int top = 0; top < image.Height(); top += BandHeight) {
        if (top > 0) out += '-';
        // The last band may be shorter: a height of 350 leaves 2 rows after 58 full bands, and the
        // bits of the missing rows stay unset.
        int rows = image.Height() - top < BandHeight ? image.Height() - top : BandHeight;
        bool inBand[PaletteSize] = {};
        for (int y = top; y < top + rows; ++y)
            for (int x = 0; x < image.Width(); ++x) inBand[image.At(x, y) & 15] = true;
        bool firstColour = true;
        for (int colour = 0; colour < PaletteSize; ++colour) {
            if (!inBand[colour]) continue;
            if (!firstColour) out += '$';  // back to the band's first column
            firstColour = false;
            out += '#';
            out += std::to_string(colour);
            line.clear();
            char run = 0;
            int count = 0;
            int blanks = 0;  // unset columns not yet written: dropped at the line's end
            for (int x = 0; x < image.Width(); ++x) {
                int bits = 0;
                // The top row is the lowest bit: rows 0 and 2 give 5, so the character is 63 + 5 =
                // 68, 'D'. Six set rows give 126, '~'.
                for (int k = 0; k < rows; ++k)
                    if ((image.At(x, top + k) & 15) == colour) bits |= 1 << k;
                char sixel = static_cast<char>(SixelBase + bits);
                if (bits == 0) {
                    ++blanks;
                    continue;
                }
                // Blanks become a run of their own once a set column follows. Five blanks, four
                // full columns and blanks to the edge come out as !5?!4~.
                if (blanks > 0) {
                    if (count > 0) AppendRun(line, run, count);
                    run = SixelBase;
                    count = blanks;
                    blanks = 0;
                }
                if (count > 0 && sixel == run) {
                    ++count;
                } else {
                    if (count > 0) AppendRun(line, run, count);
                    run = sixel;
                    count = 1;
                }
            }
            if (count > 0) AppendRun(line, run, count);
            out += line;
        }
    }
    out += SixelEnd;
    return out;
}
