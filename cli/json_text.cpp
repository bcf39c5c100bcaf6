#include "cli/json_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "core/utf8.h"

namespace {
constexpr int IndentWidth = 2;

void AppendEscape(std::string& out, unsigned char code) {
    char text[8];
    std::snprintf(text, sizeof text, "\\u%04x", code);
    out += text;
}
}  // namespace

std::string JsonQuoted(std::string_view bytes) {
    std::string out = "\"";
    while (!bytes.empty()) {
        unsigned char c = static_cast<unsigned char>(bytes[0]);
        const Utf8Character character = ReadUtf8(bytes);
        const size_t length = character.length;
        if (length > 1 && character.code <= 0x9F) {
            // U+0080 to U+009F are C1 controls: valid JSON as they stand, but a terminal
            // shown the object would take them as commands.
            AppendEscape(out, static_cast<unsigned char>(character.code));
        } else if (length > 1) {
            out.append(bytes.substr(0, length));
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7F || length == 0) {
            AppendEscape(out, c);  // a byte of no valid sequence: its Latin-1 reading
        } else {
            out += static_cast<char>(c);
        }
        bytes.remove_prefix(length > 1 ? length : 1);
    }
    out += '"';
    return out;
}

void JsonWriter::NewLine() {
    text_ += '\n';
    text_.append(static_cast<size_t>(depth_ * IndentWidth), ' ');
}

void JsonWriter::BeforeValue() {
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (depth_ > 0) {
        if (!first_) text_ += ',';
        NewLine();
    }
    first_ = false;
}

void JsonWriter::BeginObject() {
    BeforeValue();
    text_ += '{';
    ++depth_;
    first_ = true;
}

void JsonWriter::EndObject() {
    --depth_;
    if (!first_) NewLine();
    text_ += '}';
    first_ = false;
    if (depth_ == 0) text_ += '\n';
}

void JsonWriter::BeginArray() {
    BeforeValue();
    text_ += '[';
    ++depth_;
    first_ = true;
}

void JsonWriter::EndArray() {
    --depth_;
    if (!first_) NewLine();
    text_ += ']';
    first_ = false;
    if (depth_ == 0) text_ += '\n';
}

void JsonWriter::Key(std::string_view name) {
    BeforeValue();
    text_ += JsonQuoted(name);
    text_ += ": ";
    afterKey_ = true;
}

void JsonWriter::String(std::string_view bytes) {
    BeforeValue();
    text_ += JsonQuoted(bytes);
}

void JsonWriter::Integer(long value) {
    BeforeValue();
    char digits[24];
    auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
    (void)error;  // 24 characters hold every long
    text_.append(digits, end);
}

void JsonWriter::Number(double value, int decimals) {
    // JSON has no word for these; no figure of the program is one.
    if (!std::isfinite(value)) {
        Null();
        return;
    }
    BeforeValue();
    char digits[64];
    // Locale-free, and rounded as the screen's printf rounds: both give the decimal
    // nearest to the stored value.
    auto [end, error] = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, decimals);
    if (error != std::errc()) {
        text_ += "null";
        return;
    }
    text_.append(digits, end);
}

void JsonWriter::Boolean(bool value) {
    BeforeValue();
    text_ += value ? "true" : "false";
}

void JsonWriter::Null() {
    BeforeValue();
    text_ += "null";
}
