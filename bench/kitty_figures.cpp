/*
 * Weighs the kitty picture found in a terminal's output against an RGB encoding, the sixel picture
 * and the smallest palette PNG that a search over settings finds. The picture's escape sequences
 * are cut out and decoded back to a Canvas, and the RGB and PNG encodings are then made from that
 * canvas, so they carry the pixels that were sent. Cutting has to come before decoding, because
 * the decoder expects the first sequence at offset 0. When the picture cannot be read back, a
 * message replaces the figures.
 */
#include "bench/kitty_figures.h"

#include <cstdio>

// Without zlib the picture goes as raw pixels and no PNG is made: nothing to weigh.
#ifndef LUNAVUE_HAVE_ZLIB
void PrintKittyFigures(const std::string&, const std::string&) {
    std::printf("\nthe picture of V in a kitty terminal: built without zlib, it goes as raw pixels\n");
}
#else
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console/graphics/canvas.h"
#include "console/graphics/kitty_encoder.h"
#include "console/palette.h"
#include "tests/support/png_canvas.h"

namespace {
using Clock = std::chrono::steady_clock;
// Odd, so that the sorted times have a true middle: index 20, with 20 runs on either side.
constexpr int Runs = 41;

// The image's escape sequences, from the one that transmits it to the end of its last
// chunk; empty when there is none.
std::string KittyImage(const std::string& bytes) {
    const size_t start = bytes.find("\x1b_Ga=T");
    if (start == std::string::npos) return "";
    // Walks from chunk to chunk. A chunk whose keys hold m=1 promises another, so the first one
    // without it ends the image; output that stops before that counts as no image.
    for (size_t at = start;;) {
        const size_t end = bytes.find("\x1b\\", at);
        if (end == std::string::npos) return "";
        const std::string keys = bytes.substr(at + 3, bytes.find(';', at) - at - 3);
        if (keys.find("m=1") == std::string::npos) return bytes.substr(start, end + 2 - start);
        at = bytes.find("\x1b_G", end);
        if (at == std::string::npos) return "";
    }
}

// The value of one key in a comma-separated list, or empty when absent. The comma put in front
// lets the first key match like the others and keeps "s" from matching inside a longer key. It
// also shifts positions by one, so the comma's index there is the key's index in keys: for
// "a=T,f=100" and "f" both are 4, and the value starts at 4 + 1 + 1 = 6.
std::string Key(const std::string& keys, const std::string& key) {
    const size_t at = ("," + keys).find("," + key + "=");
    if (at == std::string::npos) return "";
    const size_t end = keys.find(',', at);
    return keys.substr(at + key.size() + 1, end == std::string::npos ? std::string::npos : end - at - key.size() - 1);
}

// Collects six bits per digit and emits a byte whenever eight are waiting: four digits leave 6, 4,
// 2 and 0 bits over, giving three bytes. Characters outside the alphabet, padding included, are
// skipped, and bits left at the end are dropped.
std::string FromBase64(const std::string& text) {
    std::string out;
    int bits = 0, value = 0;
    for (char ch : text) {
        const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        // strchr also finds the string's terminator, so a zero byte would otherwise pass as digit
        // 64.
        const char* at = ch == '\0' ? nullptr : std::strchr(digits, ch);
        if (at == nullptr) continue;
        value = (value << 6) | static_cast<int>(at - digits);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((value >> bits) & 0xFF);
        }
    }
    return out;
}

// The canvas the image shows, read back from either form; false where it cannot be.
bool ReadImage(const std::string& image, std::string& keys, Canvas& canvas) {
    std::string payload;
    for (size_t at = 0; (at = image.find("\x1b_G", at)) != std::string::npos;) {
        const size_t semicolon = image.find(';', at), end = image.find("\x1b\\", at);
        // Only the first chunk's keys are kept; the payloads of all chunks are joined before
        // decoding.
        if (at == 0) keys = image.substr(3, semicolon - 3);
        payload += image.substr(semicolon + 1, end - semicolon - 1);
        at = end;
    }
    const std::string bytes = FromBase64(payload);
    if (Key(keys, "f") == "100") {
        PngFacts facts;
        // An empty string from the reader means success.
        return ReadPngCanvas(bytes, canvas, facts).empty();
    }
    const int width = std::atoi(Key(keys, "s").c_str()), height = std::atoi(Key(keys, "v").c_str());
    // Sized before unpacking, because uncompress needs to know how much room it has and fails if
    // the data would overrun it.
    std::string rgb(static_cast<size_t>(width) * height * 3, '\0');
    uLongf length = static_cast<uLongf>(rgb.size());
    if (Key(keys, "o") != "z")
        rgb = bytes;
    else if (uncompress(reinterpret_cast<Bytef*>(rgb.data()), &length, reinterpret_cast<const Bytef*>(bytes.data()),
                        static_cast<uLong>(bytes.size())) != Z_OK)
        return false;
    // Raw pixels bring their own length, so a mismatch must stop here, before the loop indexes
    // three bytes per pixel.
    if (rgb.size() != static_cast<size_t>(width) * height * 3) return false;
    canvas.Reset(width, height, 0);
    // Turns colours back into palette indexes. A colour outside the palette is not plotted, and
    // where two entries share a colour the later index is plotted last.
    for (int i = 0; i < width * height; ++i)
        for (int c = 0; c < PaletteSize; ++c)
            if (Palette[c] == Rgb{static_cast<std::uint8_t>(rgb[i * 3]), static_cast<std::uint8_t>(rgb[i * 3 + 1]),
                                  static_cast<std::uint8_t>(rgb[i * 3 + 2])})
                canvas.Plot(i % width, i / width, static_cast<std::uint8_t>(c));
    return true;
}

// Four characters for every three bytes begun: 10 bytes give 12 / 3 * 4 = 16. Escape sequences and
// keys are not counted.
size_t Base64Length(size_t bytes) { return (bytes + 2) / 3 * 4; }

volatile size_t sink;  // what each encoding made, kept so that it is made

template <class Encode>
double MedianMs(Encode encode) {
    std::vector<double> times;
    for (int run = 0; run < Runs; ++run) {
        const Clock::time_point start = Clock::now();
        // The encoded string is destroyed within this statement, so freeing it is part of the
        // measured time.
        sink = encode().size();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

const char* FilterName(PngRowFilter filter) {
    switch (filter) {
        case PngRowFilter::None:
            return "filter 0 on every row";
        case PngRowFilter::Sub:
            return "Sub on every row";
        case PngRowFilter::Up:
            return "Up on every row";
        case PngRowFilter::Average:
            return "Average on every row";
        case PngRowFilter::Paeth:
            return "Paeth on every row";
        case PngRowFilter::EachRow:
            return "each row its filter";
    }
    return "";
}

const char* StrategyName(int strategy) {
    // Anything but the two named strategies reads as default, so a strategy added to the search
    // needs its name here.
    return strategy == Z_FILTERED ? "filtered" : strategy == Z_RLE ? "RLE" : "default";
}
}  // namespace

void PrintKittyFigures(const std::string& kittyV, const std::string& sixelV) {
    const std::string sent = KittyImage(kittyV);
    std::string keys;
    Canvas canvas;
    std::printf("\nthe picture of V in a kitty terminal\n");
    if (sent.empty() || !ReadImage(sent, keys, canvas)) {
        std::printf("  the picture the program sent could not be read back%s\n",
                    PngReaderBuilt ? "" : " (built without libpng)");
        return;
    }
    // Taken from the sent keys so that the encodings made here carry the same id and cell size; a
    // missing key gives 0.
    const int id = std::atoi(Key(keys, "i").c_str()), columns = std::atoi(Key(keys, "c").c_str()),
              rows = std::atoi(Key(keys, "r").c_str());
    const std::string rgb = EncodeKittyRgbImage(canvas, id, columns, rows);
    const size_t sixelStart = sixelV.find("\x1bP"), sixelEnd = sixelV.find("\x1b\\", sixelStart);
    // The 2 takes in the two-byte terminator; without a sixel picture the figure is 0.
    const size_t sixel = sixelStart == std::string::npos ? 0 : sixelEnd + 2 - sixelStart;

    // The floor: the least of every filter choice under every zlib setting that may pack
    // these pictures tighter than another.
    size_t floor = std::string::npos;
    std::string floorSettings;
    const PngRowFilter filters[] = {PngRowFilter::None,    PngRowFilter::Sub,   PngRowFilter::Up,
                                    PngRowFilter::Average, PngRowFilter::Paeth, PngRowFilter::EachRow};
    // Indexed like filters. Zero means nothing tried yet, which no PNG's length can be.
    size_t byFilter[6] = {};
    for (int f = 0; f < 6; ++f)
        for (int level = 1; level <= 9; ++level)
            for (int memoryLevel : {8, 9})
                for (int strategy : {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_RLE}) {
                    const size_t size =
                        Base64Length(PalettePng(canvas, {filters[f], level, memoryLevel, strategy}).size());
                    if (byFilter[f] == 0 || size < byFilter[f]) byFilter[f] = size;
                    // Strictly less, so on a tie the settings tried first are the ones named.
                    if (size < floor) {
                        floor = size;
                        floorSettings = std::string(FilterName(filters[f])) + ", level " + std::to_string(level) +
                                        ", memory " + std::to_string(memoryLevel) + ", " + StrategyName(strategy);
                    }
                }

    std::printf("  %d x %d pixels, sent as %s\n", canvas.Width(), canvas.Height(),
                Key(keys, "f") == "100" ? "a PNG (f=100)" : "RGB (f=24)");
    // Encodes the canvas again and compares it with what was sent; if the bytes differ, the line
    // says so, since the timing below measures the encoding made here.
    std::printf("  %-44s %7zu bytes%s\n", "kitty, as the program sent it", sent.size(),
                EncodeKittyImage(canvas, id, columns, rows) == sent ? "" : " (encoded here: other bytes)");
    std::printf("  %-44s %7zu bytes\n", "kitty in RGB + zlib (f=24, o=z)", rgb.size());
    std::printf("  %-44s %7zu bytes\n", "sixel, as the program sent it", sixel);
    std::printf("  %-44s %7zu bytes (%s)\n", "floor: least 4-bit palette PNG, base64", floor, floorSettings.c_str());
    // The sent size includes escape sequences and keys while the floor is bare base64, so the
    // ratio also reflects that framing.
    std::printf("  %-44s %7.3f\n", "kitty as sent / floor", static_cast<double>(sent.size()) / floor);
    for (int f = 0; f < 6; ++f)
        std::printf("    least PNG with %-28s %7zu bytes base64\n", FilterName(filters[f]), byFilter[f]);
    std::printf("  %-44s %7zu bytes base64\n", "the PNG as kitty images pack it",
                Base64Length(PalettePng(canvas).size()));
    std::printf("  encoding the picture, median of %d         %7.3f ms kitty as sent, %.3f ms RGB + zlib\n", Runs,
                MedianMs([&] { return EncodeKittyImage(canvas, id, columns, rows); }),
                MedianMs([&] { return EncodeKittyRgbImage(canvas, id, columns, rows); }));
}
#endif
