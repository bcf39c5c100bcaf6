/*
 * Finds terminal control characters in text, or rewrites them, walking it one UTF-8 character at a
 * time. Both walks decode through ReadUtf8 and judge a byte that begins no well-formed character
 * by itself. EscapeControls and MaskControls share one loop, which writes the mask when given one
 * and an escape otherwise.
 */
#include "core/text_controls.h"

#include <cstdint>
#include <cstdio>

#include "core/utf8.h"

namespace {
bool IsC1(std::uint32_t code) { return code >= 0x80 && code <= 0x9F; }
}  // namespace

size_t FirstC1Control(std::string_view text) {
    for (size_t at = 0; at < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[at]);
        if (lead < 0x80) {
            ++at;
            continue;
        }
        const Utf8Character character = ReadUtf8(text, at);
        if (character.length == 0) {
            // A lone 0x9B is found here, while the 0x9B inside C4 9B (U+011B) is stepped over with
            // its character.
            if (IsC1(lead)) return at;
            ++at;
            continue;
        }
        if (IsC1(character.code)) return at;
        at += character.length;
    }
    return std::string_view::npos;
}

namespace {
// Every control as mask, or else escaped: "\x1b" for a byte, "\u009b" for a character.
std::string WithoutControls(std::string_view text, bool utf8, bool keepLineEnds, const char* mask) {
    std::string shown;
    shown.reserve(text.size());
    // The longest escape takes six characters and a NUL, as no code passed exceeds 0x9F.
    char escaped[12];
    const auto control = [&](const char* format, unsigned code) {
        if (mask != nullptr) {
            shown += mask;
            return;
        }
        std::snprintf(escaped, sizeof escaped, format, code);
        shown += escaped;
    };
    for (size_t at = 0; at < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[at]);
        if (lead < 0x20 || lead == 0x7F) {
            if (lead == '\n' && keepLineEnds)
                shown += '\n';
            else
                control("\\x%02x", lead);
            ++at;
            continue;
        }
        if (lead < 0x80) {
            shown += static_cast<char>(lead);
            ++at;
            continue;
        }
        const Utf8Character character = utf8 ? ReadUtf8(text, at) : Utf8Character{};
        size_t length = character.length;
        if (length > 0 && IsC1(character.code)) {
            control("\\u%04x", static_cast<unsigned>(character.code));
        } else if (length > 0) {
            shown.append(text.substr(at, length));
        } else if (IsC1(lead)) {
            control("\\x%02x", lead);
            length = 1;
        } else {
            // A byte from 0xA0 up passes unchanged, so ill-formed input can stay ill-formed.
            shown += static_cast<char>(lead);
            length = 1;
        }
        at += length;
    }
    return shown;
}
}  // namespace

std::string EscapeControls(std::string_view text, bool utf8, bool keepLineEnds) {
    return WithoutControls(text, utf8, keepLineEnds, nullptr);
}

std::string MaskControls(std::string_view text, bool utf8) { return WithoutControls(text, utf8, false, "?"); }
