#include "console/graphics/kitty_encoder.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#ifdef LUNAVUE_HAVE_ZLIB
#include <zlib.h>
#endif

#include "console/palette.h"

namespace {
constexpr char Base64Digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string Base64(const std::string& bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        std::uint32_t v = (static_cast<std::uint8_t>(bytes[i]) << 16) | (static_cast<std::uint8_t>(bytes[i + 1]) << 8) |
                          static_cast<std::uint8_t>(bytes[i + 2]);
        out += Base64Digits[(v >> 18) & 63];
        out += Base64Digits[(v >> 12) & 63];
        out += Base64Digits[(v >> 6) & 63];
        out += Base64Digits[v & 63];
    }
    if (i < bytes.size()) {
        std::uint32_t v = static_cast<std::uint8_t>(bytes[i]) << 16;
        bool two = i + 1 < bytes.size();
        if (two) v |= static_cast<std::uint8_t>(bytes[i + 1]) << 8;
        out += Base64Digits[(v >> 18) & 63];
        out += Base64Digits[(v >> 12) & 63];
        out += two ? Base64Digits[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

#ifdef LUNAVUE_HAVE_ZLIB
// The bytes in zlib's format with deflate set so, false where zlib failed or where they
// would take more than limit bytes.
bool DeflatedWith(const std::string& raw, int level, int memoryLevel, int strategy, std::string& out,
                  size_t limit = std::string::npos) {
    z_stream stream{};
    if (deflateInit2(&stream, level, Z_DEFLATED, 15, memoryLevel, strategy) != Z_OK) return false;
    out.resize(std::min<size_t>(deflateBound(&stream, static_cast<uLong>(raw.size())), limit));
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.data()));
    stream.avail_in = static_cast<uInt>(raw.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    // Given no more room than limit, deflate gives up once a block it writes fills it; a
    // picture of long runs may still be read to its end before the first block is written.
    const bool whole = deflate(&stream, Z_FINISH) == Z_STREAM_END;
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return whole;
}
#endif

// The bytes in zlib's format at its defaults, false where that cannot be had (no zlib in
// the build, or it failed) or where they would take more than limit bytes.
bool Compressed(const std::string& raw, std::string& out, size_t limit = std::string::npos) {
#ifdef LUNAVUE_HAVE_ZLIB
    return DeflatedWith(raw, Z_DEFAULT_COMPRESSION, 8, Z_DEFAULT_STRATEGY, out, limit);
#else
    (void)raw;
    (void)out;
    (void)limit;
    return false;
#endif
}

// The payload in chunks behind the keys of the first, each chunk a whole escape sequence.
std::string Framed(const std::string& keys, const std::string& payload) {
    std::string out;
    size_t at = 0;
    do {
        size_t length = payload.size() - at < KittyChunkSize ? payload.size() - at : KittyChunkSize;
        bool last = at + length >= payload.size();
        out += "\x1b_G";
        if (at == 0) out += keys;
        // Continuation chunks repeat q: some terminals forget it otherwise.
        out += last ? "q=2,m=0;" : "q=2,m=1;";
        out.append(payload, at, length);
        out += "\x1b\\";
        at += length;
    } while (at < payload.size());
    return out;
}

std::string Placement(int id, int columns, int rows) {
    return "i=" + std::to_string(id) + ",c=" + std::to_string(columns) + ",r=" + std::to_string(rows) + ",C=1,";
}

std::string RgbPixels(const Canvas& image) {
    std::string rgb;
    rgb.reserve(image.Pixels().size() * 3);
    for (std::uint8_t colour : image.Pixels()) {
        const Rgb& c = Palette[colour & 15];
        rgb += static_cast<char>(c.r);
        rgb += static_cast<char>(c.g);
        rgb += static_cast<char>(c.b);
    }
    return rgb;
}

std::string RgbImage(const Canvas& image, const std::string& rgb, bool compressed, const std::string& packed, int id,
                     int columns, int rows) {
    return Framed(std::string(compressed ? "a=T,f=24,o=z,s=" : "a=T,f=24,s=") + std::to_string(image.Width()) +
                      ",v=" + std::to_string(image.Height()) + "," + Placement(id, columns, rows),
                  Base64(compressed ? packed : rgb));
}

#ifdef LUNAVUE_HAVE_ZLIB
void AppendBigEndian(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

void AppendChunk(std::string& png, const char (&type)[5], const std::string& data) {
    AppendBigEndian(png, static_cast<std::uint32_t>(data.size()));
    const size_t start = png.size();
    png.append(type, 4);
    png += data;
    const uLong crc =
        crc32_z(crc32_z(0, Z_NULL, 0), reinterpret_cast<const Bytef*>(png.data() + start), png.size() - start);
    AppendBigEndian(png, static_cast<std::uint32_t>(crc));
}

int PaethPredictor(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = p > a ? p - a : a - p, pb = p > b ? p - b : b - p, pc = p > c ? p - c : c - p;
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// One packed row through one filter, the filter's number first. Below 8 bits a pixel the
// filters look one byte back.
void AppendFiltered(std::string& out, PngRowFilter filter, const std::uint8_t* row, const std::uint8_t* up,
                    size_t length) {
    out += static_cast<char>(filter);
    for (size_t i = 0; i < length; ++i) {
        const int a = i > 0 ? row[i - 1] : 0, b = up[i], c = i > 0 ? up[i - 1] : 0;
        int predicted = 0;
        switch (filter) {
            case PngRowFilter::Sub:
                predicted = a;
                break;
            case PngRowFilter::Up:
                predicted = b;
                break;
            case PngRowFilter::Average:
                predicted = (a + b) / 2;
                break;
            case PngRowFilter::Paeth:
                predicted = PaethPredictor(a, b, c);
                break;
            default:
                break;
        }
        out += static_cast<char>((row[i] - predicted) & 0xFF);
    }
}

// The sum of a filtered row's bytes as signed values: small where the filter left
// mostly zeros and small differences.
long SignedSum(const std::string& filtered, size_t from) {
    long sum = 0;
    for (size_t i = from + 1; i < filtered.size(); ++i) {
        const int v = static_cast<signed char>(filtered[i]);
        sum += v < 0 ? -v : v;
    }
    return sum;
}

static_assert(KittyPngPacking.strategy == Z_FILTERED);

bool Deflated(const std::string& raw, const PngPacking& packing, std::string& out) {
    return DeflatedWith(raw, packing.level, packing.memoryLevel, packing.strategy, out);
}
#endif
}  // namespace

std::string PalettePng(const Canvas& image, const PngPacking& packing) {
#ifdef LUNAVUE_HAVE_ZLIB
    const int width = image.Width(), height = image.Height();
    if (width == 0 || height == 0) return "";
    // Only the colours used go in the palette, numbered in their order.
    bool used[16] = {};
    for (std::uint8_t colour : image.Pixels()) used[colour & 15] = true;
    std::uint8_t entry[16] = {};
    std::string palette;
    for (int c = 0; c < 16; ++c)
        if (used[c]) {
            entry[c] = static_cast<std::uint8_t>(palette.size() / 3);
            palette += static_cast<char>(Palette[c].r);
            palette += static_cast<char>(Palette[c].g);
            palette += static_cast<char>(Palette[c].b);
        }
    // Two pixels a byte, the left one in the high nibble; a row of odd width ends in a
    // byte whose low nibble is left 0.
    const size_t stride = (static_cast<size_t>(width) + 1) / 2;
    std::vector<std::uint8_t> previous(stride, 0), row(stride);
    std::string filtered, trial;
    filtered.reserve((stride + 1) * height);
    const std::uint8_t* pixels = image.Pixels().data();
    for (int y = 0; y < height; ++y) {
        std::fill(row.begin(), row.end(), 0);
        for (int x = 0; x < width; ++x)
            row[x / 2] |= static_cast<std::uint8_t>(entry[pixels[static_cast<size_t>(y) * width + x] & 15]
                                                    << (x % 2 == 0 ? 4 : 0));
        if (packing.filter != PngRowFilter::EachRow) {
            AppendFiltered(filtered, packing.filter, row.data(), previous.data(), stride);
        } else {
            long best = -1;
            for (PngRowFilter filter : {PngRowFilter::None, PngRowFilter::Sub, PngRowFilter::Up, PngRowFilter::Average,
                                        PngRowFilter::Paeth}) {
                trial.clear();
                AppendFiltered(trial, filter, row.data(), previous.data(), stride);
                const long sum = SignedSum(trial, 0);
                if (best < 0 || sum < best) {
                    best = sum;
                    filtered.resize(static_cast<size_t>(y) * (stride + 1));
                    filtered += trial;
                }
            }
        }
        previous.swap(row);
    }
    std::string data;
    if (!Deflated(filtered, packing, data)) return "";
    std::string header;
    AppendBigEndian(header, static_cast<std::uint32_t>(width));
    AppendBigEndian(header, static_cast<std::uint32_t>(height));
    header += std::string{4, 3, 0, 0, 0};  // bit depth, palette colours, deflate, filters by row, no interlace
    std::string png = "\x89PNG\r\n\x1a\n";
    AppendChunk(png, "IHDR", header);
    AppendChunk(png, "PLTE", palette);
    AppendChunk(png, "IDAT", data);
    AppendChunk(png, "IEND", "");
    return png;
#else
    (void)image;
    (void)packing;
    return "";
#endif
}

std::string EncodeKittyRgbImage(const Canvas& image, int id, int columns, int rows) {
    const std::string rgb = RgbPixels(image);
    std::string packed;
    const bool compressed = Compressed(rgb, packed);
    return RgbImage(image, rgb, compressed, packed, id, columns, rows);
}

constexpr long RgbTriedUpTo = 64 * 64;

std::string EncodeKittyImage(const Canvas& image, int id, int columns, int rows) {
    const std::string png = PalettePng(image);
    if (png.empty()) return EncodeKittyRgbImage(image, id, columns, rows);
    std::string pngImage = Framed("a=T,f=100," + Placement(id, columns, rows), Base64(png));
    // Past a few thousand pixels the RGB form, six times the bytes before compression, has
    // not once come out shorter, and trying costs a whole compression: only a small
    // picture is tried both ways.
    if (static_cast<long>(image.Width()) * image.Height() > RgbTriedUpTo) return pngImage;
    // The RGB form has the longer keys: it can only be the shorter in fewer bytes than
    // the PNG, so its compression stops there.
    const std::string rgb = RgbPixels(image);
    std::string packed;
    if (!Compressed(rgb, packed, png.size())) return pngImage;
    std::string rgbImage = RgbImage(image, rgb, true, packed, id, columns, rows);
    return rgbImage.size() < pngImage.size() ? rgbImage : pngImage;
}

std::string KittyImageRemoval(int id) { return "\x1b_Ga=d,d=I,i=" + std::to_string(id) + ",q=2\x1b\\"; }
