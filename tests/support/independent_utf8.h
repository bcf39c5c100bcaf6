#pragma once
// UTF-8 for the tests' and fuzzers' own judges of what the program sends: the strict
// JSON reader, the pseudo-terminal's screen, the checks of the calendar and the SVG
// writers. Written apart from core/utf8 on purpose: a fault there must not be shared by
// the checks that are to catch it, and the end-to-end tests that use this are built
// without the program's library.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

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

// The length of the well-formed character at text[at], 0 where none begins: the forms of
// RFC 3629's table, each lead byte with the range its second byte may take.
inline size_t WellFormedLength(std::string_view text, size_t at) {
    auto byte = [&](size_t i) { return static_cast<unsigned char>(text[at + i]); };
    if (at >= text.size()) return 0;
    size_t left = text.size() - at;
    unsigned char lead = byte(0);
    if (lead < 0x80) return 1;
    struct Form {
        unsigned char leadLow, leadHigh, secondLow, secondHigh;
        size_t length;
    };
    static constexpr Form Forms[] = {
        {0xC2, 0xDF, 0x80, 0xBF, 2}, {0xE0, 0xE0, 0xA0, 0xBF, 3}, {0xE1, 0xEC, 0x80, 0xBF, 3},
        {0xED, 0xED, 0x80, 0x9F, 3}, {0xEE, 0xEF, 0x80, 0xBF, 3}, {0xF0, 0xF0, 0x90, 0xBF, 4},
        {0xF1, 0xF3, 0x80, 0xBF, 4}, {0xF4, 0xF4, 0x80, 0x8F, 4},
    };
    for (const Form& form : Forms) {
        if (lead < form.leadLow || lead > form.leadHigh) continue;
        if (left < form.length || byte(1) < form.secondLow || byte(1) > form.secondHigh) return 0;
        for (size_t i = 2; i < form.length; ++i)
            if ((byte(i) & 0xC0) != 0x80) return 0;
        return form.length;
    }
    return 0;
}

inline bool WellFormed(std::string_view text) {
    for (size_t at = 0; at < text.size();) {
        size_t length = WellFormedLength(text, at);
        if (length == 0) return false;
        at += length;
    }
    return true;
}
}  // namespace independent_utf8
