#pragma once
#include <string>
#include <string_view>

// JSON text for the commands that print it: one value written after the other, with
// the commas, the indentation and the escapes done here.
//
// Strings may hold any bytes. Valid UTF-8 is kept as it is; a byte that does not begin
// a valid UTF-8 sequence (a stray continuation byte, an overlong form, a surrogate, a
// code beyond U+10FFFF, a sequence cut short) is written as the \u escape of its
// Latin-1 reading, so the text is always valid UTF-8 and the bytes of a Latin-1 name
// read as their Latin-1 characters. Control characters are escaped too.
class JsonWriter {
public:
    void BeginObject();
    void EndObject();
    void BeginArray();
    void EndArray();
    // The name of the next member of the object being written.
    void Key(std::string_view name);

    void String(std::string_view bytes);
    void Integer(long value);
    // Fixed-point with the given number of decimals, as the screens show figures.
    void Number(double value, int decimals);
    void Boolean(bool value);
    void Null();

    // The text written so far, with a line end after the outermost value.
    const std::string& Text() const { return text_; }

private:
    void BeforeValue();
    void NewLine();

    std::string text_;
    int depth_ = 0;
    bool first_ = true;      // nothing written yet in the object or array being written
    bool afterKey_ = false;  // a member's name was written, its value is next
};

// The quoted, escaped JSON string of any bytes, as JsonWriter::String writes it.
std::string JsonQuoted(std::string_view bytes);
