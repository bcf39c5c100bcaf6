#pragma once
// A PNG read back by libpng, Debian's reader, into the PC colour numbers of its pixels:
// for the kitty pictures, which go as PNG files of a palette. Apart from GoogleTest, as
// the benchmark reads the program's picture with it too. Where the build found no
// libpng, nothing is read.
#ifdef LUNAVUE_HAVE_LIBPNG
#include <png.h>
#endif

#include <cstdint>
#include <string>

#include "console/graphics/canvas.h"
#include "console/palette.h"

#ifdef LUNAVUE_HAVE_LIBPNG
constexpr bool PngReaderBuilt = true;
#else
constexpr bool PngReaderBuilt = false;
#endif

// What the file's header and palette say, beside its pixels.
struct PngFacts {
    int bitDepth = 0;
    int colourType = -1;
    int paletteEntries = 0;  // of its PLTE chunk; 0 without one
};

// Empty when libpng read the file and every pixel is a PC colour, else what is wrong.
// Pixels of no PC colour are 255 in the canvas.
inline std::string ReadPngCanvas(const std::string& bytes, Canvas& canvas, PngFacts& facts) {
#ifndef LUNAVUE_HAVE_LIBPNG
    (void)bytes;
    (void)canvas;
    (void)facts;
    return "built without libpng";
#else
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return std::string("libpng: ") + image.message;
    // The header is the first chunk, where libpng found it.
    facts.bitDepth = static_cast<unsigned char>(bytes[24]);
    facts.colourType = static_cast<unsigned char>(bytes[25]);
    facts.paletteEntries =
        (image.format & PNG_FORMAT_FLAG_COLORMAP) != 0 ? static_cast<int>(image.colormap_entries) : 0;
    image.format = PNG_FORMAT_RGB;
    std::string rgb(PNG_IMAGE_SIZE(image), '\0');
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return std::string("libpng: ") + image.message;
    const int width = static_cast<int>(image.width), height = static_cast<int>(image.height);
    canvas.Reset(width, height, 255);
    std::string problem;
    for (int i = 0; i < width * height; ++i) {
        const Rgb pixel{static_cast<std::uint8_t>(rgb[i * 3]), static_cast<std::uint8_t>(rgb[i * 3 + 1]),
                        static_cast<std::uint8_t>(rgb[i * 3 + 2])};
        for (int c = 0; c < PaletteSize; ++c)
            if (Palette[c] == pixel) canvas.Plot(i % width, i / width, static_cast<std::uint8_t>(c));
        if (problem.empty() && canvas.At(i % width, i / width) == 255)
            problem = "pixel " + std::to_string(i % width) + "," + std::to_string(i / width) + " is no PC colour";
    }
    return problem;
#endif
}
