/*
 * Parses a text by recursive descent into a tree of values that tests can search by member name.
 * ParseJson clears the result, hands the text to a Reader and passes on the reason when it fails.
 * Inside the Reader one position moves forward through the text: Value looks at the next byte and
 * picks the rule for that kind, and Object and Array call Value again for what they hold. A rule
 * that fails records why and returns false, which its callers pass on, so the first failure ends
 * the parse.
 */
#pragma once
// A strict reader of JSON text for the tests: the grammar of RFC 8259 and nothing more
// (no trailing commas, no comments, no leading zeros, no raw control characters, only
// valid UTF-8, no member named twice), so a report that a lenient reader would accept
// still fails here.
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/independent_utf8.h"

// kind says which of the other fields count. An array fills items; an object fills names and
// values, which stay equally long.
struct JsonValue {
    enum class Kind { Null, Boolean, Number, String, Array, Object };
    Kind kind = Kind::Null;
    bool boolean = false;
    double number = 0.0;
    std::string numberText;  // the number as written
    std::string text;        // a string, decoded to UTF-8
    std::vector<JsonValue> items;
    // An object's members in the order written: names[i] names values[i]. Two lists,
    // as a pair cannot hold the type being defined.
    std::vector<std::string> names;
    std::vector<JsonValue> values;

    bool IsNull() const { return kind == Kind::Null; }
    // The member of that name; nullptr when this is no object or has none.
    const JsonValue* Find(std::string_view name) const {
        // Names are compared in their decoded form. The pointer returned leads into values, so it
        // holds only as long as that list is unchanged.
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == name) return &values[i];
        return nullptr;
    }
    // A missing member reads as a value of its own kind, which no test expects.
    const JsonValue& operator[](std::string_view name) const {
        // One shared value stands for every missing member. Being a string, it is not taken for
        // null, and as it has no members itself, looking up a further name in it gives the same
        // value again.
        static const JsonValue missing = [] {
            JsonValue value;
            value.kind = Kind::String;
            value.text = "(missing member)";
            return value;
        }();
        const JsonValue* found = Find(name);
        return found != nullptr ? *found : missing;
    }
    std::vector<std::string> Names() const { return names; }
};

namespace json_reader_detail {
class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    bool Document(JsonValue& value) {
        Blank();
        if (!Value(value, 0)) return false;
        Blank();
        return at_ == text_.size() || Fail("text after the value");
    }
    const std::string& Error() const { return error_; }

private:
    bool Fail(const std::string& why) {
        // Only the first reason is kept, as it is nearest to the cause: String may call Fail again
        // after Hex4 has already done so.
        if (error_.empty()) error_ = why + " at offset " + std::to_string(at_);
        return false;
    }
    bool End() const { return at_ >= text_.size(); }
    char Peek() const { return End() ? '\0' : text_[at_]; }
    void Blank() {
        while (!End() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r')) ++at_;
    }
    bool Word(std::string_view word) {
        if (text_.substr(at_, word.size()) != word) return Fail("unknown word");
        at_ += word.size();
        return true;
    }

    bool Value(JsonValue& value, int depth) {
        // The outermost value has depth 0, so 65 arrays inside one another still pass, and a value
        // inside the 65th fails. This bounds the recursion whatever the text holds.
        if (depth > 64) return Fail("nested too deep");
        char c = Peek();
        if (c == '{') return Object(value, depth);
        if (c == '[') return Array(value, depth);
        if (c == '"') {
            value.kind = JsonValue::Kind::String;
            return String(value.text);
        }
        if (c == 't' || c == 'f') {
            value.kind = JsonValue::Kind::Boolean;
            value.boolean = c == 't';
            return Word(c == 't' ? "true" : "false");
        }
        if (c == 'n') {
            value.kind = JsonValue::Kind::Null;
            return Word("null");
        }
        return Number(value);
    }

    bool Object(JsonValue& value, int depth) {
        value.kind = JsonValue::Kind::Object;
        ++at_;
        Blank();
        if (Peek() == '}') {
            ++at_;
            return true;
        }
        for (;;) {
            Blank();
            if (Peek() != '"') return Fail("a member name expected");
            std::string name;
            if (!String(name)) return false;
            if (value.Find(name) != nullptr) return Fail("member named twice: " + name);
            Blank();
            if (Peek() != ':') return Fail("':' expected");
            ++at_;
            Blank();
            JsonValue member;
            if (!Value(member, depth + 1)) return false;
            // Added only once the member has been read in full, and to both lists together, so
            // that they stay in step.
            value.names.push_back(std::move(name));
            value.values.push_back(std::move(member));
            Blank();
            if (Peek() == ',') {
                ++at_;
                continue;
            }
            if (Peek() == '}') {
                ++at_;
                return true;
            }
            return Fail("',' or '}' expected");
        }
    }

    bool Array(JsonValue& value, int depth) {
        value.kind = JsonValue::Kind::Array;
        ++at_;
        Blank();
        // Only an array with nothing in it may close here; after a comma Value runs first and
        // rejects the bracket.
        if (Peek() == ']') {
            ++at_;
            return true;
        }
        for (;;) {
            Blank();
            JsonValue item;
            if (!Value(item, depth + 1)) return false;
            value.items.push_back(std::move(item));
            Blank();
            if (Peek() == ',') {
                ++at_;
                continue;
            }
            if (Peek() == ']') {
                ++at_;
                return true;
            }
            return Fail("',' or ']' expected");
        }
    }

    static bool Digit(char c) { return c >= '0' && c <= '9'; }

    bool Number(JsonValue& value) {
        size_t first = at_;
        if (Peek() == '-') ++at_;
        // After a leading 0 no more integer digits are taken: in 012 the reading stops at the 1,
        // and the caller rejects it as text that does not belong there.
        if (Peek() == '0') {
            ++at_;
        } else if (Digit(Peek())) {
            while (Digit(Peek())) ++at_;
        } else {
            return Fail("a value expected");
        }
        if (Peek() == '.') {
            ++at_;
            if (!Digit(Peek())) return Fail("digits after the point expected");
            while (Digit(Peek())) ++at_;
        }
        if (Peek() == 'e' || Peek() == 'E') {
            ++at_;
            if (Peek() == '+' || Peek() == '-') ++at_;
            if (!Digit(Peek())) return Fail("digits of the exponent expected");
            while (Digit(Peek())) ++at_;
        }
        value.kind = JsonValue::Kind::Number;
        value.numberText = std::string(text_.substr(first, at_ - first));
        // numberText matters where a double falls short: 9007199254740993 becomes 9007199254740992
        // here.
        value.number = std::strtod(value.numberText.c_str(), nullptr);
        return true;
    }

    bool Hex4(unsigned long& code) {
        // Exactly four digits are taken, the highest first: 00e9 gives 14 * 16 + 9 = 233.
        code = 0;
        for (int i = 0; i < 4; ++i) {
            char c = Peek();
            int digit = Digit(c)                 ? c - '0'
                        : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                        : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                                 : -1;
            if (digit < 0) return Fail("four hex digits expected");
            code = code * 16 + static_cast<unsigned long>(digit);
            ++at_;
        }
        return true;
    }

    // One UTF-8 sequence of the raw text, checked as RFC 3629 defines it: by the tests'
    // own check, not core/utf8's, as this reader judges what the program wrote with that.
    bool RawCharacter(std::string& out) {
        const unsigned char lead = static_cast<unsigned char>(text_[at_]);
        // These bytes would fail the check below as well; testing them first gives them a reason
        // of their own. 0xC0 and 0xC1 could begin only overlong forms, and bytes above 0xF4 would
        // lead beyond U+10FFFF.
        if (lead >= 0x80 && (lead < 0xC2 || lead > 0xF4)) return Fail("a byte that begins no UTF-8 sequence");
        const size_t length = independent_utf8::WellFormedLength(text_, at_);
        if (length == 0) return Fail("an invalid UTF-8 sequence");
        out.append(text_.substr(at_, length));
        at_ += length;
        return true;
    }

    bool String(std::string& out) {
        ++at_;  // the opening quote
        for (;;) {
            // Asked before Peek, since a zero byte in the text would otherwise look the same as
            // the end.
            if (End()) return Fail("the string does not end");
            unsigned char c = static_cast<unsigned char>(Peek());
            if (c == '"') {
                ++at_;
                return true;
            }
            if (c < 0x20) return Fail("a raw control character in a string");
            if (c != '\\') {
                if (!RawCharacter(out)) return false;
                continue;
            }
            ++at_;
            char escape = Peek();
            ++at_;
            switch (escape) {
                case '"':
                    out += '"';
                    break;
                case '\\':
                    out += '\\';
                    break;
                case '/':
                    out += '/';
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'u': {
                    unsigned long code;
                    if (!Hex4(code)) return false;
                    if (code >= 0xDC00 && code <= 0xDFFF) return Fail("a lone low surrogate");
                    if (code >= 0xD800 && code <= 0xDBFF) {
                        unsigned long low;
                        if (Peek() != '\\' || (++at_, Peek() != 'u')) return Fail("a lone high surrogate");
                        ++at_;
                        if (!Hex4(low) || low < 0xDC00 || low > 0xDFFF) return Fail("a lone high surrogate");
                        // Each half brings ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 =
                        // 0x1F600. The greatest pair gives 0x10FFFF, so Append receives only code
                        // points that UTF-8 can carry.
                        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                    }
                    independent_utf8::Append(out, code);
                    break;
                }
                default:
                    return Fail("an unknown escape");
            }
        }
    }

    std::string_view text_;
    size_t at_ = 0;
    std::string error_;
};
}  // namespace json_reader_detail

// Parses the whole text as one JSON value; false with the reason in error otherwise.
inline bool ParseJson(std::string_view text, JsonValue& value, std::string& error) {
    json_reader_detail::Reader reader(text);
    // Clears what an earlier parse left, as the strings and lists are appended to. After a failure
    // value holds whatever had been stored up to that point.
    value = JsonValue();
    bool parsed = reader.Document(value);
    error = parsed ? "" : reader.Error();
    return parsed;
}
