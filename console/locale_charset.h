#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/key_decoder.h"

// Code page 437 in the character set of the user's locale: what the terminal is sent for
// each screen byte, which screen byte a typed byte stands for, and how a name on the
// screen is spelled for the file system. The tables are made once per character set,
// character by character, by iconv from Unicode.
class LocaleCharset {
public:
    // charset as nl_langinfo(CODESET) names it ("UTF-8", "ISO-8859-1", "ANSI_X3.4-1968"),
    // utf8 when it is UTF-8 under any spelling.
    LocaleCharset(const std::string& charset, bool utf8);

    bool Utf8() const { return utf8_; }
    // The bytes the terminal is sent for a screen byte: one character of the set, so
    // that every cell stays one column wide, and never a control (C0, DEL, C1). Where
    // the set lacks the character: a near one it has, else an ASCII stand-in.
    std::string_view Glyph(std::uint8_t byte) const {
        return std::string_view(glyphs_[byte].bytes, glyphs_[byte].length);
    }
    // The screen byte of each byte a terminal in this set sends for a typed character;
    // -1 where code page 437 lacks it. Meant for single-byte sets; in UTF-8 the key
    // decoder reads whole characters instead.
    const TypedByteTable& TypedBytes() const { return typed_; }
    // A name as the screens hold it (code page 437), spelled in this set for the file
    // system; nothing when one of its characters has no form here. No near characters:
    // a file is never given a name other than the one typed.
    std::optional<std::string> FileSystemName(std::string_view screenName) const;
    // A name in the file system's spelling as the screen shows it, '?' for what code
    // page 437 lacks and for control characters.
    std::string ScreenName(std::string_view fileSystemName) const;

private:
    struct Encoded {
        char bytes[8];
        std::uint8_t length;  // 0: the set has no form for it
    };

    std::string charset_;
    bool utf8_;
    Encoded glyphs_[256] = {};
    Encoded exact_[256] = {};  // each byte's own character in this set, of any length
    TypedByteTable typed_{};
};

// The set of a locale's character set name, made on first use and kept.
const LocaleCharset& CharsetNamed(const std::string& charset, bool utf8);
// The set of the active terminal profile.
const LocaleCharset& ActiveCharset();
