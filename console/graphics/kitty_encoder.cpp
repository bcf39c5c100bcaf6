/*
 * Maps palette indices to 24-bit RGB, packs them with zlib if that succeeds, and wraps the Base64
 * of the result in escape sequences of limited length. The packing result picks both the payload
 * and the header keys, so the two agree on the format. Removal works by naming the id the image
 * was sent with.
 */
#include "console/graphics/kitty_encoder.h"

#include <cstdint>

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
        // The casts come first because char may be signed: a byte such as 0xFF would otherwise
        // spread ones over its neighbours in v.
        std::uint32_t v = (static_cast<std::uint8_t>(bytes[i]) << 16) | (static_cast<std::uint8_t>(bytes[i + 1]) << 8) |
                          static_cast<std::uint8_t>(bytes[i + 2]);
        out += Base64Digits[(v >> 18) & 63];
        out += Base64Digits[(v >> 12) & 63];
        out += Base64Digits[(v >> 6) & 63];
        out += Base64Digits[v & 63];
    }
    // One byte left over gives two digits and two equals signs, two bytes give three and one: a
    // lone 'A' (65) becomes QQ==.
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

// The pixels in zlib's format, false where that cannot be had (no zlib in the build, or
// it failed): the picture then goes raw, which every kitty terminal takes as well.
bool Compressed(const std::string& raw, std::string& out) {
#ifdef LUNAVUE_HAVE_ZLIB
    // size goes in as the buffer's capacity, zlib's worst case, and comes back as the length
    // written, hence the second resize.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    out.resize(size);
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
                  static_cast<uLong>(raw.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
        return false;
    out.resize(size);
    return true;
#else
    (void)raw;
    (void)out;
    return false;
#endif
}
}  // namespace

std::string EncodeKittyImage(const Canvas& image, int id, int columns, int rows) {
    std::string rgb;
    rgb.reserve(image.Pixels().size() * 3);
    for (std::uint8_t colour : image.Pixels()) {
        const Rgb& c = Palette[colour & 15];
        rgb += static_cast<char>(c.r);
        rgb += static_cast<char>(c.g);
        rgb += static_cast<char>(c.b);
    }
    std::string packed;
    const bool compressed = Compressed(rgb, packed);
    std::string payload = Base64(compressed ? packed : rgb);
    std::string out;
    size_t at = 0;
    // Runs at least once, so an empty payload would still give a complete command. 10000 digits go
    // out as 4096, 4096 and 1808 with m=1, m=1 and m=0; a multiple of four keeps the Base64 groups
    // whole.
    do {
        size_t length = payload.size() - at < KittyChunkSize ? payload.size() - at : KittyChunkSize;
        bool last = at + length >= payload.size();
        out += "\x1b_G";
        if (at == 0)
            out += std::string(compressed ? "a=T,f=24,o=z,s=" : "a=T,f=24,s=") + std::to_string(image.Width()) +
                   ",v=" + std::to_string(image.Height()) + ",i=" + std::to_string(id) +
                   ",c=" + std::to_string(columns) + ",r=" + std::to_string(rows) + ",C=1,";
        // Continuation chunks repeat q: some terminals forget it otherwise.
        out += last ? "q=2,m=0;" : "q=2,m=1;";
        out.append(payload, at, length);
        out += "\x1b\\";
        at += length;
    } while (at < payload.size());
    return out;
}

std::string KittyImageRemoval(int id) { return "\x1b_Ga=d,d=I,i=" + std::to_string(id) + ",q=2\x1b\\"; }
