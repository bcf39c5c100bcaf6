/*
 * Turns the bytes of a PNG into an array of colours. The chunks are walked once to collect the
 * size, the channel count and the joined image data; that data is inflated in one go, each row's
 * filter is undone, and the samples are packed into pixels. A failed read may leave a width and
 * height without matching pixels, so check that the returned text is empty before calling At.
 */
#pragma once
// Reads the PNG files rsvg-convert writes: 8 bits a channel, RGB or RGBA, not
// interlaced. Enough to look at pixels of a rendered picture, with zlib for the inflate.
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/palette.h"

struct PngImage {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;  // row by row; alpha is left out (the pictures are opaque)
    // No bounds check: x must be below width and y below height, neither negative. With width 10,
    // (3, 2) is index 23.
    const Rgb& At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Going through unsigned char keeps a byte of 0x80 or more from being sign-extended over the
// higher bytes. The caller ensures four bytes from at on.
inline std::uint32_t BigEndian(const std::string& bytes, size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) << 24 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3]));
}

// Empty when the image was read, else what is wrong with it.
inline std::string ReadPng(const std::string& bytes, PngImage& image) {
    if (bytes.size() < 8 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return "no PNG signature";
    int channels = 0;
    std::string compressed;
    // 12 is a chunk without data: 4 bytes each of length, type and checksum.
    for (size_t at = 8; at + 12 <= bytes.size();) {
        std::uint32_t length = BigEndian(bytes, at);
        std::string type = bytes.substr(at + 4, 4);
        if (at + 12 + length > bytes.size()) return "a chunk runs past the end";
        std::string data = bytes.substr(at + 8, length);
        if (type == "IHDR") {
            image.width = static_cast<int>(BigEndian(data, 0));
            image.height = static_cast<int>(BigEndian(data, 4));
            int depth = static_cast<unsigned char>(data[8]), colourType = static_cast<unsigned char>(data[9]);
            if (depth != 8 || (colourType != 2 && colourType != 6) || data[12] != 0)
                return "not 8-bit RGB or RGBA without interlace";
            channels = colourType == 6 ? 4 : 3;
        } else if (type == "IDAT") {
            // The chunks split one zlib stream at arbitrary points, so they are joined before
            // inflating.
            compressed += data;
        } else if (type == "IEND") {
            break;
        }
        at += 12 + length;
    }
    if (channels == 0) return "no IHDR";
    size_t stride = static_cast<size_t>(image.width) * channels;
    // One filter byte leads each row: 10 RGB pixels by 2 rows take (30 + 1) * 2 = 62 bytes.
    std::vector<unsigned char> raw((stride + 1) * image.height);
    uLongf rawLength = static_cast<uLongf>(raw.size());
    if (uncompress(raw.data(), &rawLength, reinterpret_cast<const Bytef*>(compressed.data()),
                   static_cast<uLong>(compressed.size())) != Z_OK ||
        rawLength != raw.size())
        return "the image data does not inflate to its size";
    // Undo each row's filter, against the row above as unfiltered already.
    std::vector<unsigned char> rows(stride * image.height);
    for (int y = 0; y < image.height; ++y) {
        unsigned char filter = raw[y * (stride + 1)];
        const unsigned char* in = &raw[y * (stride + 1) + 1];
        unsigned char* out = &rows[y * stride];
        const unsigned char* up = y > 0 ? &rows[(y - 1) * stride] : nullptr;
        for (size_t i = 0; i < stride; ++i) {
            // Left, above and above-left samples of the same channel, already unfiltered; beyond
            // the image's edge they count as 0.
            int a = i >= static_cast<size_t>(channels) ? out[i - channels] : 0;
            int b = up != nullptr ? up[i] : 0;
            int c = up != nullptr && i >= static_cast<size_t>(channels) ? up[i - channels] : 0;
            int predicted = 0;
            switch (filter) {
                case 0: predicted = 0; break;
                case 1: predicted = a; break;
                case 2: predicted = b; break;
                case 3: predicted = (a + b) / 2; break;
                case 4: {
                    // The neighbour nearest to a + b - c wins, ties going to a, then b. For a 10,
                    // b 20, c 12, p is 18 and the distances 8, 2, 6 pick b.
                    int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
                    predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
                    break;
                }
                default: return "an unknown row filter";
            }
            // The sum wraps modulo 256, as the filter needs: 250 + 10 gives 4.
            out[i] = static_cast<unsigned char>(in[i] + predicted);
        }
    }
    image.pixels.resize(static_cast<size_t>(image.width) * image.height);
    for (size_t p = 0; p < image.pixels.size(); ++p)
        image.pixels[p] = {rows[p * channels], rows[p * channels + 1], rows[p * channels + 2]};
    return "";
}
