/*
 * Compares the JSON writer's output byte for byte with expected text, then reads it back with the
 * tests' own ParseJson. Strings go through JsonQuoted and must come back as the same characters in
 * UTF-8, while whole documents are built call by call on JsonWriter. The reading back proves
 * something only if the reader is strict, so a test of its own pins down which byte sequences
 * ParseJson refuses and with what message.
 */
#include "cli/json_text.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/json_reader.h"

namespace {
// Any bytes of a name come out as valid JSON: UTF-8 as it is, any other byte as its
// Latin-1 character, controls escaped.
TEST(JsonText, StringsOfAnyBytes) {
    // A sequence that is not valid UTF-8 is not dropped or replaced as a whole: each of its bytes
    // becomes a character. The surrogate ED A0 80 is written as three escapes and read back as six
    // bytes, two for each.
    struct Case {
        const char* what;
        std::string bytes;
        std::string written;
        std::string read;  // what a JSON reader makes of it, in UTF-8
    } cases[] = {
        {"plain", "cycles.dat", "\"cycles.dat\"", "cycles.dat"},
        {"quote and backslash", "a\"b\\c", "\"a\\\"b\\\\c\"", "a\"b\\c"},
        {"controls", std::string("\n\r\t\x01\x1f\x7f", 6), "\"\\n\\r\\t\\u0001\\u001f\\u007f\"",
         std::string("\n\r\t\x01\x1f\x7f", 6)},
        {"UTF-8 of two, three and four bytes", "m\xC3\xA4rz \xE2\x82\xAC \xF0\x9F\x8C\x99",
         "\"m\xC3\xA4rz \xE2\x82\xAC \xF0\x9F\x8C\x99\"", "m\xC3\xA4rz \xE2\x82\xAC \xF0\x9F\x8C\x99"},
        {"Latin-1", "m\xE4rz", "\"m\\u00e4rz\"", "m\xC3\xA4rz"},
        {"C1 controls in UTF-8", "a\xC2\x9B" "2J\xC2\x85", "\"a\\u009b2J\\u0085\"", "a\xC2\x9B" "2J\xC2\x85"},
        {"overlong slash", "\xC0\xAF", "\"\\u00c0\\u00af\"", "\xC3\x80\xC2\xAF"},
        {"surrogate", "\xED\xA0\x80", "\"\\u00ed\\u00a0\\u0080\"", "\xC3\xAD\xC2\xA0\xC2\x80"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", "\"\\u00f4\\u0090\\u0080\\u0080\"", "\xC3\xB4\xC2\x90\xC2\x80\xC2\x80"},
        {"cut short at the end", "a\xE2\x82", "\"a\\u00e2\\u0082\"", "a\xC3\xA2\xC2\x82"},
        {"cut short by a character", "\xE2\x82x", "\"\\u00e2\\u0082x\"", "\xC3\xA2\xC2\x82x"},
        {"lone continuation", "\x80", "\"\\u0080\"", "\xC2\x80"},
        {"NUL", std::string("a\0b", 3), "\"a\\u0000b\"", std::string("a\0b", 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string written = JsonQuoted(c.bytes);
        EXPECT_EQ(written, c.written);
        JsonValue value;
        std::string error;
        // The text is compared only after a successful read, since a failed one leaves nothing
        // meaningful in value.
        ASSERT_TRUE(ParseJson(written, value, error)) << error;
        EXPECT_EQ(value.text, c.read);
    }
}

// The reader the tests judge the writer by takes raw UTF-8 in a string and nothing else:
// were it lenient, a writer letting a bad byte through would pass.
TEST(JsonText, ReaderTakesOnlyUtf8InStrings) {
    // The two messages tell apart where a sequence fails. C0, F5 and a lone 80 can never begin
    // one, while E0, ED and F4 can, but not with the byte that follows them here.
    const struct {
        const char* what;
        std::string text;
        const char* error;  // nullptr: read
    } cases[] = {
        {"two, three and four bytes", "\"\xC3\xA4\xE2\x82\xAC\xF0\x9F\x8C\x99\"", nullptr},
        {"the last code point", "\"\xF4\x8F\xBF\xBF\"", nullptr},
        {"lone continuation", "\"\x80\"", "a byte that begins no UTF-8 sequence"},
        {"overlong lead", "\"\xC0\xAF\"", "a byte that begins no UTF-8 sequence"},
        {"lead past U+10FFFF", "\"\xF5\x80\x80\x80\"", "a byte that begins no UTF-8 sequence"},
        {"overlong of three bytes", "\"\xE0\x80\xAF\"", "an invalid UTF-8 sequence"},
        {"surrogate", "\"\xED\xA0\x80\"", "an invalid UTF-8 sequence"},
        {"past U+10FFFF", "\"\xF4\x90\x80\x80\"", "an invalid UTF-8 sequence"},
        {"cut by the closing quote", "\"\xE2\x82\"", "an invalid UTF-8 sequence"},
        {"cut by the end of text", "\"\xE2\x82", "an invalid UTF-8 sequence"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        JsonValue value;
        std::string error;
        const bool read = ParseJson(c.text, value, error);
        EXPECT_EQ(read, c.error == nullptr) << error;
        if (c.error != nullptr) {
            // Only part of the message is compared, so the reader may add details such as a
            // position.
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        }
    }
}

// The writer's own structure: commas, nesting, empty containers, numbers.
TEST(JsonText, WriterStructure) {
    JsonWriter out;
    out.BeginObject();
    out.Key("empty_object");
    out.BeginObject();
    out.EndObject();
    out.Key("empty_array");
    out.BeginArray();
    out.EndArray();
    out.Key("list");
    out.BeginArray();
    out.Integer(-3);
    // Digits after the point are fixed by the second argument: 2/3 gives 0.67. The next value,
    // 0.125, is exact in binary and so a true tie, which goes to the even digit, 0.12.
    out.Number(2.0 / 3.0, 2);
    out.Number(0.125, 2);
    out.Boolean(false);
    out.Null();
    out.BeginObject();
    out.Key("a");
    out.String("b");
    out.EndObject();
    out.EndArray();
    out.EndObject();
    // Empty containers stay on the line of their key, others indent by two spaces a level, and a
    // line feed follows the last brace.
    EXPECT_EQ(out.Text(),
              "{\n"
              "  \"empty_object\": {},\n"
              "  \"empty_array\": [],\n"
              "  \"list\": [\n"
              "    -3,\n"
              "    0.67,\n"
              "    0.12,\n"
              "    false,\n"
              "    null,\n"
              "    {\n"
              "      \"a\": \"b\"\n"
              "    }\n"
              "  ]\n"
              "}\n");
    JsonValue value;
    std::string error;
    EXPECT_TRUE(ParseJson(out.Text(), value, error)) << error;
}
}  // namespace
