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
            if (IsC1(lead)) return at;
            ++at;
            continue;
        }
        if (IsC1(character.code)) return at;
        at += character.length;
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
        const Utf8Character character = utf8 ? ReadUtf8(text, at) : Utf8Character{};
        size_t length = character.length;
        if (length > 0 && IsC1(character.code)) {
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(character.code));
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
