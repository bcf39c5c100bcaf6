#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// UTF-8 as every part of the program reads and writes it: one to four bytes a character,
// and only the well-formed forms. An overlong form, a surrogate (U+D800..U+DFFF), a code
// point past U+10FFFF or a sequence cut short is no character: text from outside that
// holds one is told apart from text that does not, never read as some other character.

constexpr char32_t HighestCodePoint = 0x10FFFF;
constexpr char32_t ReplacementCharacter = 0xFFFD;
constexpr int LongestUtf8 = 4;

constexpr bool IsUtf8Continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }
constexpr bool IsSurrogate(char32_t code) { return code >= 0xD800 && code <= 0xDFFF; }

// How many bytes the character that begins with lead takes: 1 to 4, or 0 for a byte that
// begins none (a continuation byte, C0 and C1, which only begin overlong forms, and F5 up,
// which only begin code points past U+10FFFF). The bytes after it may still make the
// character ill-formed: E0 80 80 is overlong.
constexpr int Utf8LengthFromLead(unsigned char lead) {
    return lead < 0x80 ? 1 : lead < 0xC2 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 0;
}

// Writes the bytes of code into bytes (room for LongestUtf8) and returns how many. A
// surrogate or a code point past U+10FFFF, which UTF-8 has no form for, is written as
// U+FFFD. constexpr, so that tables made at compile time can hold the bytes.
constexpr int EncodeUtf8(char32_t code, char* bytes) {
    if (IsSurrogate(code) || code > HighestCodePoint) code = ReplacementCharacter;
    int length = 0;
    auto put = [&](char32_t value) { bytes[length++] = static_cast<char>(value); };
    if (code < 0x80) {
        put(code);
    } else if (code < 0x800) {
        put(0xC0 | (code >> 6));
        put(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        put(0xE0 | (code >> 12));
        put(0x80 | ((code >> 6) & 0x3F));
        put(0x80 | (code & 0x3F));
    } else {
        put(0xF0 | (code >> 18));
        put(0x80 | ((code >> 12) & 0x3F));
        put(0x80 | ((code >> 6) & 0x3F));
        put(0x80 | (code & 0x3F));
    }
    return length;
}

inline void AppendUtf8(std::string& out, char32_t code) {
    char bytes[LongestUtf8];
    out.append(bytes, static_cast<size_t>(EncodeUtf8(code, bytes)));
}

// The character that begins at text[at]. length is 0 where no well-formed character
// begins there, or at is past the end; code is then 0. An ASCII byte, NUL included, is
// a character of length 1.
struct Utf8Character {
    char32_t code = 0;
    size_t length = 0;
};
Utf8Character ReadUtf8(std::string_view text, size_t at = 0);

// True when the whole of text is well-formed UTF-8; the empty text is.
bool IsValidUtf8(std::string_view text);
