#pragma once
// Small decoders of what the graphics displays send, written from the protocols'
// descriptions, so that a test compares what a terminal would show with the canvas. A
// kitty picture sent as a PNG file is read by libpng.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#ifdef LUNAVUE_HAVE_ZLIB
#include <zlib.h>
#endif

#include "console/graphics/canvas.h"
#include "console/graphics/cell_picture.h"
#include "console/graphics/kitty_encoder.h"
#include "console/palette.h"
#include "core/utf8.h"
#include "tests/support/png_canvas.h"

// Leaves at on the first byte that is no digit, which the callers then examine or step over. Where
// no digit stands, the result is 0 and at does not move, so an empty parameter reads as 0.
inline int ReadNumber(const std::string& s, size_t& at) {
    int value = 0;
    while (at < s.size() && s[at] >= '0' && s[at] <= '9') value = value * 10 + (s[at++] - '0');
    return value;
}

// A sixel DCS string back to a canvas of colour register numbers; registers are checked
// against the palette's percentages on the way. Pixels no sixel sets stay 255.
inline Canvas DecodeSixel(const std::string& bytes) {
    size_t at = bytes.find("\x1bP");
    EXPECT_NE(at, std::string::npos);
    // The parameters between ESC P and q are passed over; the raster attributes must come right
    // after q, since they give the canvas its size.
    at = bytes.find('q', at) + 1;
    EXPECT_EQ(bytes[at], '"');
    int raster[4];  // pixel aspect numerator and denominator, width, height
    for (int& value : raster) {
        ++at;
        value = ReadNumber(bytes, at);
    }
    EXPECT_EQ(raster[0], raster[1]) << "pixels must be square";
    int width = raster[2];
    int height = raster[3];
    Canvas canvas(width, height, 255);
    int x = 0, band = 0, colour = 0;
    while (at < bytes.size()) {
        char ch = bytes[at];
        if (ch == '\x1b') break;
        if (ch == '#') {
            ++at;
            colour = ReadNumber(bytes, at);
            if (bytes[at] == ';') {  // a definition: #n;2;r;g;b
                ++at;
                EXPECT_EQ(ReadNumber(bytes, at), 2);
                int rgb[3];
                for (int& v : rgb) {
                    ++at;
                    v = ReadNumber(bytes, at);
                }
                const Rgb& p = Palette[colour];
                // Sixel colours run from 0 to 100, so each component is rounded to the nearest
                // percent: 170 gives (17000 + 127) / 255 = 67.
                EXPECT_EQ(rgb[0], (p.r * 100 + 127) / 255);
                EXPECT_EQ(rgb[1], (p.g * 100 + 127) / 255);
                EXPECT_EQ(rgb[2], (p.b * 100 + 127) / 255);
            }
            continue;
        }
        int repeat = 1;
        if (ch == '!') {
            ++at;
            // The count stands before the sixel it applies to: !5~ paints five columns with all
            // six rows set.
            repeat = ReadNumber(bytes, at);
            ch = bytes[at];
        }
        ++at;
        if (ch == '$') {
            // Back to the left edge of the same band, so that another colour can be laid over it;
            // the later colour wins where both set a pixel.
            x = 0;
        } else if (ch == '-') {
            x = 0;
            ++band;
        } else if (ch >= 63 && ch <= 126) {
            // Six bits, the lowest for the top row of the band: ? is 0 and moves on without
            // painting, ~ is 63 and sets all six, and @ in band 2 sets only row 12.
            int bits = ch - 63;
            for (int r = 0; r < repeat; ++r, ++x)
                for (int k = 0; k < 6; ++k)
                    if (bits & (1 << k)) {
                        EXPECT_TRUE(canvas.Inside(x, band * 6 + k)) << "sixel outside the image";
                        canvas.Plot(x, band * 6 + k, static_cast<std::uint8_t>(colour));
                    }
        } else {
            ADD_FAILURE() << "unexpected byte " << int(ch) << " in the sixel data";
        }
    }
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "\x1b\\");
    return canvas;
}

// Gathers six bits a character and gives out a byte whenever eight are there. For TWFu, T is 19
// and W is 22, so value is 1238 with 12 bits; shifting off the lower 4 gives 77, which is M. Fewer
// than eight bits left at the end are dropped.
inline std::string DecodeBase64(const std::string& text) {
    std::string out;
    int bits = 0, value = 0;
    for (char ch : text) {
        int v;
        if (ch >= 'A' && ch <= 'Z')
            v = ch - 'A';
        else if (ch >= 'a' && ch <= 'z')
            v = ch - 'a' + 26;
        else if (ch >= '0' && ch <= '9')
            v = ch - '0' + 52;
        else if (ch == '+')
            v = 62;
        else if (ch == '/')
            v = 63;
        else
            continue;  // padding
        value = (value << 6) | v;
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((value >> bits) & 0xFF);
        }
    }
    return out;
}

struct KittyImage {
    std::string keys;  // of the first chunk
    int chunks = 0;
    bool lastChunkEnds = false;
    size_t payloadBytes = 0;  // base64, all chunks together
    Canvas canvas;
    PngFacts pngFacts;  // of an image sent as a PNG file (f=100)
};

inline std::string KeyValue(const std::string& keys, const std::string& key) {
    // The comma put before both strings makes a key match only as a whole, even the first one. The
    // position found is then that of the key itself in keys: in a=T,s=640 the key s is at 4, and
    // its value starts at 4 + 1 + 1 = 6.
    size_t at = ("," + keys).find("," + key + "=");
    if (at == std::string::npos) return "";
    size_t end = keys.find(',', at);
    return keys.substr(at + key.size() + 1, end == std::string::npos ? std::string::npos : end - at - key.size() - 1);
}

// The pixels of o=z, inflated by zlib; a stream that gives more than size bytes, or
// fails, is a failure.
inline std::string InflateKittyPixels(const std::string& packed, size_t size) {
#ifdef LUNAVUE_HAVE_ZLIB
    std::string pixels(size + 1, '\0');  // room for one byte too many, to see it
    uLongf length = static_cast<uLongf>(pixels.size());
    int status = uncompress(reinterpret_cast<Bytef*>(pixels.data()), &length,
                            reinterpret_cast<const Bytef*>(packed.data()), static_cast<uLong>(packed.size()));
    EXPECT_EQ(status, Z_OK) << "the o=z payload is no zlib stream of the picture";
    // When the stream gives size + 1 bytes, length shows the excess and the caller's check of the
    // size reports it; after an error the result is empty.
    pixels.resize(status == Z_OK ? length : 0);
    return pixels;
#else
    ADD_FAILURE() << "o=z in a build without zlib";
    (void)size;
    return packed;
#endif
}

inline KittyImage DecodeKitty(const std::string& bytes) {
    KittyImage image;
    std::string payload;
    size_t at = 0;
    while ((at = bytes.find("\x1b_G", at)) != std::string::npos) {
        size_t end = bytes.find("\x1b\\", at);
        std::string body = bytes.substr(at + 3, end - at - 3);
        size_t semicolon = body.find(';');
        std::string keys = body.substr(0, semicolon);
        if (image.chunks == 0)
            image.keys = keys;
        else
            EXPECT_EQ(keys.find("a="), std::string::npos) << "a continuation chunk carries only m and q";
        // Every chunk but the last is full: the terminal decodes each one on its own. Each
        // says m=1 but the last, and each asks for no reply.
        EXPECT_FALSE(image.lastChunkEnds) << "a chunk after the one that ended the image";
        if (KeyValue(keys, "m") == "1")
            EXPECT_EQ(body.size() - semicolon - 1, static_cast<size_t>(KittyChunkSize));
        else
            EXPECT_LE(body.size() - semicolon - 1, static_cast<size_t>(KittyChunkSize));
        EXPECT_TRUE(KeyValue(keys, "m") == "0" || KeyValue(keys, "m") == "1") << keys;
        EXPECT_EQ(KeyValue(keys, "q"), "2");
        payload += body.substr(semicolon + 1);
        image.lastChunkEnds = KeyValue(keys, "m") == "0";
        ++image.chunks;
        at = end;
    }
    image.payloadBytes = payload.size();
    std::string rgb = DecodeBase64(payload);
    if (KeyValue(image.keys, "f") == "100") {
        EXPECT_EQ(ReadPngCanvas(rgb, image.canvas, image.pngFacts), "");
        return image;
    }
    int width = std::atoi(KeyValue(image.keys, "s").c_str());
    int height = std::atoi(KeyValue(image.keys, "v").c_str());
    if (KeyValue(image.keys, "o") == "z") rgb = InflateKittyPixels(rgb, static_cast<size_t>(width) * height * 3);
    EXPECT_EQ(rgb.size(), static_cast<size_t>(width) * height * 3);
    image.canvas.Reset(width, height, 255);
    for (int i = 0; i < width * height && static_cast<size_t>(i * 3 + 2) < rgb.size(); ++i) {
        Rgb pixel{static_cast<std::uint8_t>(rgb[i * 3]), static_cast<std::uint8_t>(rgb[i * 3 + 1]),
                  static_cast<std::uint8_t>(rgb[i * 3 + 2])};
        for (int c = 0; c < PaletteSize; ++c)
            if (Palette[c] == pixel) image.canvas.Plot(i % width, i / width, static_cast<std::uint8_t>(c));
    }
    return image;
}

// A terminal's view of cell output: cursor moves, SGR colours and UTF-8 characters.
// Colours given by number (SGR 30-37, 90-97, 40-47, 100-107) stand for the PC colour
// of that ANSI number; colours given as RGB (38;2 and 48;2) or from the 256 (38;5 and
// 48;5, as xterm defines them) are kept as RGB, and stand for the nearest PC colour.
struct CellScreen {
    int columns, rows;
    std::vector<CellGlyph> cells;
    std::vector<Rgb> shownBackground;  // the RGB the terminal shows, for colours given as RGB or from the 256
    CellGlyph& At(int c, int r) { return cells[static_cast<size_t>(r) * columns + c]; }
    Rgb& BackgroundAt(int c, int r) { return shownBackground[static_cast<size_t>(r) * columns + c]; }
    // The characters of a row as UTF-8, for comparing whole rows.
    std::string Row(int r) const {
        std::string out;
        for (int c = 0; c < columns; ++c) {
            AppendUtf8(out, cells[static_cast<size_t>(r) * columns + c].ch);
        }
        return out;
    }
};

inline std::uint8_t FromAnsi(int code) {
    // Searches AnsiOrder backwards, from the ANSI number to the PC colour that has it. Callers add
    // 8 for the bright half; 255 marks a number not found among the eight.
    for (int c = 0; c < 8; ++c)
        if (AnsiOrder[c] == code) return static_cast<std::uint8_t>(c);
    return 255;
}

// Colour n of xterm's 256: the sixteen, the 6 x 6 x 6 cube and the 24 greys.
inline Rgb Xterm256(int n) {
    if (n < 16) {
        std::uint8_t pc = static_cast<std::uint8_t>(FromAnsi(n & 7) + (n >= 8 ? 8 : 0));
        return Palette[pc];
    }
    if (n >= 232) {
        std::uint8_t grey = static_cast<std::uint8_t>(8 + 10 * (n - 232));
        return {grey, grey, grey};
    }
    constexpr std::uint8_t Levels[6] = {0, 95, 135, 175, 215, 255};
    // Counted from 16, the number is three digits to the base 6, red first: 208 becomes 192,
    // digits 5, 2 and 0, hence 255, 135, 0.
    n -= 16;
    return {Levels[n / 36], Levels[n / 6 % 6], Levels[n % 6]};
}

inline std::uint8_t NearestPc(const Rgb& rgb) {
    // Starts above the greatest distance possible, 3 * 255 * 255 = 195075, so the first entry is
    // always taken; of entries equally near, the lowest number wins.
    int best = 0, bestDistance = 1 << 30;
    for (int c = 0; c < PaletteSize; ++c) {
        int dr = rgb.r - Palette[c].r, dg = rgb.g - Palette[c].g, db = rgb.b - Palette[c].b;
        int distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = c;
        }
    }
    return static_cast<std::uint8_t>(best);
}

inline CellScreen DecodeCells(const std::string& bytes, int columns, int rows) {
    size_t size = static_cast<size_t>(columns) * rows;
    // Cells begin as question marks, so that one never written or cleared shows up against an
    // expected blank.
    CellScreen screen{columns, rows, std::vector<CellGlyph>(size, CellGlyph{U'?', 0, 0}), std::vector<Rgb>(size)};
    int column = 0, row = 0;
    std::uint8_t fg = 7, bg = 0;
    Rgb bgRgb = Palette[0];
    for (size_t at = 0; at < bytes.size();) {
        unsigned char ch = static_cast<unsigned char>(bytes[at]);
        if (ch == 0x1b) {
            EXPECT_EQ(bytes[at + 1], '[');
            size_t end = at + 2;
            while (!(bytes[end] >= 0x40 && bytes[end] <= 0x7e)) ++end;
            std::string parameters = bytes.substr(at + 2, end - at - 2);
            char final = bytes[end];
            std::vector<int> numbers;
            // The question mark of a private sequence is skipped. The bound takes in the end of
            // the text, so that an empty parameter list gives a single 0, which makes ESC [ m a
            // reset.
            for (size_t p = parameters[0] == '?' ? 1 : 0; p <= parameters.size();) {
                numbers.push_back(ReadNumber(parameters, p));
                ++p;
            }
            if (final == 'H') {
                // The terminal counts from 1, the grid from 0: 3;5 gives row 2, column 4.
                row = numbers[0] - 1;
                column = numbers.size() > 1 ? numbers[1] - 1 : 0;
            } else if (final == 'm') {
                for (size_t i = 0; i < numbers.size(); ++i) {
                    int n = numbers[i];
                    if (n == 0) {
                        fg = 7, bg = 0;
                        bgRgb = Palette[0];
                    } else if (n >= 30 && n <= 37) {
                        fg = FromAnsi(n - 30);
                    } else if (n >= 90 && n <= 97) {
                        fg = static_cast<std::uint8_t>(FromAnsi(n - 90) + 8);
                    } else if (n >= 40 && n <= 47) {
                        bg = FromAnsi(n - 40);
                        bgRgb = Palette[bg];
                    } else if (n >= 100 && n <= 107) {
                        bg = static_cast<std::uint8_t>(FromAnsi(n - 100) + 8);
                        bgRgb = Palette[bg];
                    } else if ((n == 38 || n == 48) && i + 1 < numbers.size()) {
                        Rgb rgb{};
                        if (numbers[i + 1] == 5 && i + 2 < numbers.size()) {
                            rgb = Xterm256(numbers[i + 2]);
                            // With the loop's own step this passes the 5 and the colour number, so
                            // that neither is read as an SGR code.
                            i += 2;
                        } else if (numbers[i + 1] == 2 && i + 4 < numbers.size()) {
                            rgb = {static_cast<std::uint8_t>(numbers[i + 2]), static_cast<std::uint8_t>(numbers[i + 3]),
                                   static_cast<std::uint8_t>(numbers[i + 4])};
                            i += 4;
                        } else {
                            ADD_FAILURE() << "SGR " << n << " without a colour";
                        }
                        if (n == 38) {
                            // The foreground is kept only as its nearest PC colour; the background
                            // keeps its exact RGB as well.
                            fg = NearestPc(rgb);
                        } else {
                            bg = NearestPc(rgb);
                            bgRgb = rgb;
                        }
                    } else {
                        ADD_FAILURE() << "unexpected SGR " << n;
                    }
                }
            } else if (final == 'J') {
                // Any J fills the whole grid with blanks in the current colours, whatever its
                // parameter, and leaves the cursor where it is.
                for (size_t i = 0; i < size; ++i) {
                    screen.cells[i] = {U' ', fg, bg};
                    screen.shownBackground[i] = bgRgb;
                }
            }
            at = end + 1;
            continue;
        }
        // A terminal shows a byte of no character as U+FFFD; the picture never sends one.
        const Utf8Character character = ReadUtf8(std::string_view(bytes).substr(at));
        EXPECT_NE(character.length, 0u) << "not UTF-8 at byte " << at;
        const char32_t code = character.length > 0 ? character.code : ReplacementCharacter;
        at += character.length > 0 ? character.length : 1;
        EXPECT_LT(column, columns) << "written past the right edge";
        if (column < columns && row < rows) {
            screen.At(column, row) = {code, fg, bg};
            screen.BackgroundAt(column, row) = bgRgb;
        }
        ++column;
    }
    return screen;
}
