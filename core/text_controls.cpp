#include "core/text_controls.h"

#include <cstdint>
#include <cstdio>

namespace {
// The length of the well-formed UTF-8 character at text[at], and its code point; 0 for a
// byte that does not begin one (overlong forms, surrogates and cut sequences included).
size_t Utf8Character(std::string_view text, size_t at, std::uint32_t& code) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    size_t length = 0;
    std::uint32_t least = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, code = lead & 0x1F, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, code = lead & 0x0F, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, code = lead & 0x07, least = 0x10000;
    } else {
        return 0;
    }
    if (at + length > text.size()) return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
        code = (code << 6) | (byte(at + i) & 0x3F);
    }
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

bool IsC1(std::uint32_t code) { return code >= 0x80 && code <= 0x9F; }
}  // namespace

size_t FirstC1Control(std::string_view text) {
    for (size_t at = 0; at < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[at]);
        if (lead < 0x80) {
            ++at;
            continue;
        }
        std::uint32_t code = 0;
        size_t length = Utf8Character(text, at, code);
        if (length == 0) {
            if (IsC1(lead)) return at;
            ++at;
            continue;
        }
        if (IsC1(code)) return at;
        at += length;
    }
    return std::string_view::npos;
}

std::string EscapeControls(std::string_view text, bool utf8, bool keepLineEnds) {
    std::string shown;
    shown.reserve(text.size());
    char escaped[12];
    for (size_t at = 0; at < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[at]);
        if (lead < 0x20 || lead == 0x7F) {
            if (lead == '\n' && keepLineEnds) {
                shown += '\n';
            } else {
                std::snprintf(escaped, sizeof escaped, "\\x%02x", lead);
                shown += escaped;
            }
            ++at;
            continue;
        }
        if (lead < 0x80) {
            shown += static_cast<char>(lead);
            ++at;
            continue;
        }
        std::uint32_t code = 0;
        size_t length = utf8 ? Utf8Character(text, at, code) : 0;
        if (length > 0 && IsC1(code)) {
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(code));
            shown += escaped;
        } else if (length > 0) {
            shown.append(text.substr(at, length));
        } else if (IsC1(lead)) {
            std::snprintf(escaped, sizeof escaped, "\\x%02x", lead);
            shown += escaped;
            length = 1;
        } else {
            shown += static_cast<char>(lead);
            length = 1;
        }
        at += length;
    }
    return shown;
}
