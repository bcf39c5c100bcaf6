#pragma once
#include <cstdint>
#include <string_view>

// The PC character set (code page 437) and Unicode. Byte 0 shows as a blank; the control
// bytes 1..31 and 127 show as the graphic glyphs a PC screen gives them.

// The Unicode character that shows this byte.
char16_t Cp437ToUnicode(std::uint8_t byte);
// The same character in UTF-8 (one to three bytes), from a table built once.
std::string_view Cp437ToUtf8(std::uint8_t byte);
// The byte that shows this character, or -1 when the character set has none. A few
// look-alikes that keyboards produce (Greek small beta and mu, the ohm sign, ...) map to
// the byte that shows them.
int Cp437FromUnicode(char32_t codePoint);
