#include "console/locale_charset.h"

#include <iconv.h>

#include <cerrno>
#include <map>
#include <memory>

#include "console/cp437.h"
#include "console/terminal_profile.h"
#include "core/utf8.h"

namespace {

// One column's stand-in for each byte, for a set that has neither the character nor a
// near one: lines as + - | =, shades and blocks as #, arrows and symbols by shape or
// sense, letters without their accents. Bytes 0x20..0x7E stand for themselves.
// clang-format off
constexpr char AsciiStandIn[257] =
    " o@*****#o#MFdd*"   // 0x00 blank, faces, suits, bullet, circles, male, female, notes, sun
    "><|!PS-|^v><L-^v"   // 0x10 pointers, arrows, pilcrow, section, bar, right angle
    " !\"#$%&'()*+,-./"
    "0123456789:;<=>?"
    "@ABCDEFGHIJKLMNO"
    "PQRSTUVWXYZ[\\]^_"
    "`abcdefghijklmno"
    "pqrstuvwxyz{|}~^"   // 0x7F house
    "CueaaaaceeeiiiAA"   // 0x80 accented letters
    "EaAooouuyOUcLYPf"   // 0x90 letters, cent, pound, yen, peseta, florin
    "aiounNao?--%%!<>"   // 0xA0 letters, ordinals, negations, halves and quarters, guillemets
    "###|++++++|+++++"   // 0xB0 shades, box drawing
    "++++-++++++++=++"   // 0xC0 box drawing
    "+++++++++++#####"   // 0xD0 box drawing, blocks
    "aBGpSsutFOOd8oen"   // 0xE0 Greek, infinity, intersection
    "=+><||/~o..vn2# ";  // 0xF0 relations, integral halves, degree, dots, root, powers, square, blank
// clang-format on
static_assert(sizeof AsciiStandIn == 257);

// Characters nearer than the ASCII stand-in that an 8-bit set may have where it lacks
// the byte's own.
struct Nearer {
    std::uint8_t byte;
    char32_t codePoint;
};
constexpr Nearer NearerCharacters[] = {
    {0x07, U'\u00B7'},  // bullet: middle dot
    {0xF9, U'\u00B7'},  // bullet operator: middle dot
    {0xED, U'\u00F8'},  // phi, the empty set: o with stroke
    {0xA9, U'\u00AC'},  // reversed not sign: not sign
};

bool IsAsciiPrintable(std::uint8_t byte) { return byte >= 0x20 && byte < 0x7F; }

// What a terminal takes as a control: C0, DEL and, in an 8-bit set, C1.
bool IsControlByte(std::uint8_t byte) { return byte < 0x20 || (byte >= 0x7F && byte <= 0x9F); }

class Converter {
public:
    Converter(const std::string& to, const std::string& from) : cd_(iconv_open(to.c_str(), from.c_str())) {}
    ~Converter() {
        if (Works()) iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool Works() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // The whole of text converted, with a stateful set's return to its initial state;
    // false when any of it has no form in the target set.
    bool Convert(std::string_view text, std::string& out) {
        out.clear();
        if (!Works()) return false;
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char buffer[64];
        char* in = const_cast<char*>(text.data());
        size_t inLeft = text.size();
        char* to = buffer;
        size_t toLeft = sizeof buffer;
        if (iconv(cd_, &in, &inLeft, &to, &toLeft) == static_cast<size_t>(-1) || inLeft != 0) return false;
        if (iconv(cd_, nullptr, nullptr, &to, &toLeft) == static_cast<size_t>(-1)) return false;
        out.assign(buffer, static_cast<size_t>(to - buffer));
        return true;
    }

    // As much of text as converts, with '?' for each byte that does not.
    std::string ConvertLeniently(std::string_view text) {
        std::string out;
        if (!Works()) return std::string(text.size(), '?');
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char* in = const_cast<char*>(text.data());
        size_t inLeft = text.size();
        while (inLeft > 0) {
            char buffer[256];
            char* to = buffer;
            size_t toLeft = sizeof buffer;
            size_t result = iconv(cd_, &in, &inLeft, &to, &toLeft);
            out.append(buffer, static_cast<size_t>(to - buffer));
            if (result != static_cast<size_t>(-1) || errno == E2BIG) continue;
            out += '?';  // a byte that starts no character of the set, or a character cut off
            ++in;
            --inLeft;
        }
        return out;
    }

private:
    iconv_t cd_;
};

}  // namespace

LocaleCharset::LocaleCharset(const std::string& charset, bool utf8) : charset_(charset), utf8_(utf8) {
    typed_.fill(-1);
    auto set = [](Encoded& entry, std::string_view bytes) {
        entry.length = static_cast<std::uint8_t>(bytes.size());
        for (size_t i = 0; i < bytes.size(); ++i) entry.bytes[i] = bytes[i];
    };
    if (utf8_) {
        for (int byte = 0; byte < 256; ++byte) {
            set(exact_[byte], Cp437ToUtf8(static_cast<std::uint8_t>(byte)));
            glyphs_[byte] = exact_[byte];
        }
        return;
    }
    Converter toSet(charset_, "UTF-8");
    Converter fromSet("UTF-8", charset_);
    std::string out;
    // One byte of the set that a terminal shows in one column: the only form a cell takes.
    // Never ASCII: a set that spells a character of its own as an ASCII byte (EUC-JP's
    // yen sign as the backslash) shows that byte as ASCII in most fonts.
    auto oneCell = [&](char32_t codePoint) {
        std::string character;
        AppendUtf8(character, codePoint);
        return toSet.Convert(character, out) && out.size() == 1 && static_cast<std::uint8_t>(out[0]) >= 0x80 &&
               !IsControlByte(static_cast<std::uint8_t>(out[0]));
    };
    for (int byte = 0; byte < 256; ++byte) {
        auto b = static_cast<std::uint8_t>(byte);
        if (IsAsciiPrintable(b)) {
            set(exact_[b], std::string_view(reinterpret_cast<const char*>(&b), 1));
            glyphs_[b] = exact_[b];
            continue;
        }
        std::string exact;
        if (toSet.Convert(Cp437ToUtf8(b), exact) && exact.size() < sizeof exact_[b].bytes) {
            // In a name as on the screen: no control, and not ASCII alone, which would read
            // back as another character.
            bool clean = true, beyondAscii = false;
            for (char c : exact) {
                auto e = static_cast<unsigned char>(c);
                clean = clean && e >= 0x20 && e != 0x7F;
                beyondAscii = beyondAscii || e >= 0x80;
            }
            if (clean && beyondAscii) set(exact_[b], exact);
        }
        if (oneCell(Cp437ToUnicode(b))) {
            set(glyphs_[b], out);
            continue;
        }
        bool placed = false;
        for (const Nearer& nearer : NearerCharacters)
            if (!placed && nearer.byte == b && oneCell(nearer.codePoint)) {
                set(glyphs_[b], out);
                placed = true;
            }
        if (!placed) set(glyphs_[b], std::string_view(&AsciiStandIn[b], 1));
    }
    // C1 (0x80..0x9F) is a control from the terminal, never a typed character.
    for (int byte = 0xA0; byte < 256; ++byte) {
        char single = static_cast<char>(byte);
        if (!fromSet.Convert(std::string_view(&single, 1), out) || out.empty()) continue;
        const Utf8Character character = ReadUtf8(out);
        if (character.length != out.size()) continue;  // none, or more than one character
        int code = Cp437FromUnicode(character.code);
        // Below 128 the set's glyphs stand for control keys; typing them is not pressing those.
        if (code >= 128) typed_[byte] = static_cast<std::int16_t>(code);
    }
}

std::optional<std::string> LocaleCharset::FileSystemName(std::string_view screenName) const {
    std::string name;
    for (char c : screenName) {
        auto b = static_cast<std::uint8_t>(c);
        if (IsAsciiPrintable(b)) {
            name += c;
            continue;
        }
        const Encoded& entry = exact_[b];
        if (b == 0 || entry.length == 0) return std::nullopt;
        name.append(entry.bytes, entry.length);
    }
    return name;
}

std::string LocaleCharset::ScreenName(std::string_view fileSystemName) const {
    std::string utf8;
    if (utf8_) {
        utf8 = fileSystemName;
    } else {
        Converter fromSet("UTF-8", charset_);
        utf8 = fromSet.ConvertLeniently(fileSystemName);
    }
    std::string shown;
    for (std::string_view rest = utf8; !rest.empty();) {
        // A byte that begins no character is one column of its own, shown as '?'.
        const Utf8Character character = ReadUtf8(rest);
        rest.remove_prefix(character.length > 0 ? character.length : 1);
        const char32_t codePoint = character.code;
        if (character.length > 0 && codePoint >= 0x20 && codePoint < 0x7F) {
            shown += static_cast<char>(codePoint);
            continue;
        }
        int code = character.length == 0 || codePoint < 0x80 ? -1 : Cp437FromUnicode(codePoint);
        shown += code >= 128 ? static_cast<char>(code) : '?';
    }
    return shown;
}

const LocaleCharset& CharsetNamed(const std::string& charset, bool utf8) {
    // A memo: each set's tables are made once, and the references handed out (the key
    // decoder keeps one) stay good for the whole run.
    static std::map<std::pair<std::string, bool>, std::unique_ptr<LocaleCharset>> made;
    auto& entry = made[{charset, utf8}];
    if (!entry) entry = std::make_unique<LocaleCharset>(charset, utf8);
    return *entry;
}

const LocaleCharset& ActiveCharset() {
    const TerminalProfile& profile = ActiveProfile();
    return CharsetNamed(profile.charset, profile.utf8);
}
