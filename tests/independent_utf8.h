#pragma once
// UTF-8 writing for the tests' own readers of what the program sends: the strict JSON
// reader and the pseudo-terminal's screen. Written apart from core/utf8 on purpose: a
// fault there must not be shared by the checks that are to catch it, and the end-to-end
// tests that use this are built without the program's library.
#include <cstdint>
#include <string>

namespace independent_utf8 {
// code's bytes in UTF-8; the caller brings a code point UTF-8 can carry.
inline void Append(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}
}  // namespace independent_utf8
