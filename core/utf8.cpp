/*
 * Decodes UTF-8 strictly, one character at a time, and validates a text by decoding it to its end.
 * Length 0 is the only sign of failure.
 */
#include "core/utf8.h"

namespace {
// The smallest code point each length may carry; anything below has a shorter form.
constexpr char32_t SmallestOfLength[LongestUtf8 + 1] = {0, 0, 0x80, 0x800, 0x10000};
}  // namespace

Utf8Character ReadUtf8(std::string_view text, size_t at) {
    if (at >= text.size()) return {};
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const int length = Utf8LengthFromLead(byte(0));
    // at is below the size here, so the subtraction cannot wrap.
    if (length == 0 || text.size() - at < static_cast<size_t>(length)) return {};
    if (length == 1) return {byte(0), 1};
    // For E2 82 AC the mask is 0x0F and leaves 2; the continuation bytes make it 0x82, then
    // 0x20AC.
    char32_t code = byte(0) & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        if (!IsUtf8Continuation(byte(i))) return {};
        code = (code << 6) | (byte(i) & 0x3F);
    }
    if (code < SmallestOfLength[length] || code > HighestCodePoint || IsSurrogate(code)) return {};
    return {code, static_cast<size_t>(length)};
}

bool IsValidUtf8(std::string_view text) {
    for (size_t at = 0; at < text.size();) {
        const size_t length = ReadUtf8(text, at).length;
        if (length == 0) return false;
        at += length;
    }
    return true;
}
