/*
 * Checks UTF-8 reading and writing against each other and against hand-written bytes. Reading
 * reports a length of 0 for anything that is no character, while writing puts U+FFFD in place of
 * what cannot be encoded. Tables cover the edges of each length; two exhaustive tests then go from
 * code points to bytes and back, and from bytes to code points and back, so that each character
 * has exactly one accepted form. The last tests read from offsets, from a lead byte alone and
 * through whole texts.
 */
#include "core/utf8.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {
// Bytes as the cases write them, NUL included.
std::string Bytes(std::initializer_list<unsigned> values) {
    std::string bytes;
    // Appending byte by byte keeps a NUL, where a string built from a plain literal would end at
    // it.
    for (unsigned value : values) bytes += static_cast<char>(value);
    return bytes;
}

struct ReadCase {
    const char* what;
    std::string bytes;
    char32_t code;   // when length is not 0
    size_t length;   // 0: no character
};

void CheckReads(const ReadCase* begin, const ReadCase* end) {
    for (const ReadCase* c = begin; c != end; ++c) {
        SCOPED_TRACE(c->what);
        Utf8Character read = ReadUtf8(c->bytes);
        EXPECT_EQ(read.length, c->length);
        // For a refusal only the length counts; the code is not compared.
        if (c->length != 0) {
            EXPECT_EQ(static_cast<unsigned long>(read.code), static_cast<unsigned long>(c->code));
        }
    }
}

TEST(Utf8, ReadsEachLengthAtItsEdges) {
    // Neighbours on both sides of each change of length. C2 80 carries the bits 2 and 0, so 2 × 64
    // + 0 = 0x80, the first code that does not fit one byte; DF BF gives 31 × 64 + 63 = 0x7FF, the
    // last that fits two.
    const ReadCase cases[] = {
        {"NUL", Bytes({0x00}), 0x00, 1},
        {"ASCII letter", "A", U'A', 1},
        {"DEL, the last byte of one", Bytes({0x7F}), 0x7F, 1},
        {"first of two bytes", Bytes({0xC2, 0x80}), 0x80, 2},
        {"e acute", "\xC3\xA9", 0xE9, 2},
        {"last of two bytes", Bytes({0xDF, 0xBF}), 0x7FF, 2},
        {"first of three bytes", Bytes({0xE0, 0xA0, 0x80}), 0x800, 3},
        {"euro sign", "\xE2\x82\xAC", 0x20AC, 3},
        {"just below the surrogates", Bytes({0xED, 0x9F, 0xBF}), 0xD7FF, 3},
        {"just above the surrogates", Bytes({0xEE, 0x80, 0x80}), 0xE000, 3},
        {"last of three bytes", Bytes({0xEF, 0xBF, 0xBF}), 0xFFFF, 3},
        {"first of four bytes", Bytes({0xF0, 0x90, 0x80, 0x80}), 0x10000, 4},
        {"crescent moon", "\xF0\x9F\x8C\x99", 0x1F319, 4},
        {"the last code point", Bytes({0xF4, 0x8F, 0xBF, 0xBF}), 0x10FFFF, 4},
        {"only the first character is read", "\xC3\xA9t\xC3\xA9", 0xE9, 2},
    };
    CheckReads(std::begin(cases), std::end(cases));
}

TEST(Utf8, RefusesWhatIsNoCharacter) {
    // An overlong form spends more bytes than the code needs: C0 AF would give 0 × 64 + 0x2F, a
    // slash that already has its one-byte form. Literals such as "\xC3" "A" are split because a
    // hex escape takes every hex digit after it, and the A would become part of the number.
    const ReadCase cases[] = {
        {"empty text", "", 0, 0},
        {"overlong NUL", Bytes({0xC0, 0x80}), 0, 0},
        {"overlong slash", Bytes({0xC0, 0xAF}), 0, 0},
        {"overlong of two bytes, highest", Bytes({0xC1, 0xBF}), 0, 0},
        {"overlong of three bytes", Bytes({0xE0, 0x80, 0xAF}), 0, 0},
        {"overlong of three bytes, highest", Bytes({0xE0, 0x9F, 0xBF}), 0, 0},
        {"overlong of four bytes", Bytes({0xF0, 0x80, 0x80, 0xAF}), 0, 0},
        {"overlong of four bytes, highest", Bytes({0xF0, 0x8F, 0xBF, 0xBF}), 0, 0},
        {"first surrogate", Bytes({0xED, 0xA0, 0x80}), 0, 0},
        {"last surrogate", Bytes({0xED, 0xBF, 0xBF}), 0, 0},
        {"just past U+10FFFF", Bytes({0xF4, 0x90, 0x80, 0x80}), 0, 0},
        {"lead past 0xF4", Bytes({0xF5, 0x80, 0x80, 0x80}), 0, 0},
        {"lead of five bytes", Bytes({0xF8, 0x88, 0x80, 0x80, 0x80}), 0, 0},
        {"0xFF", Bytes({0xFF}), 0, 0},
        {"lone continuation", Bytes({0x80}), 0, 0},
        {"last continuation", Bytes({0xBF}), 0, 0},
        {"two bytes cut by the end", Bytes({0xC3}), 0, 0},
        {"three bytes cut by the end", Bytes({0xE2, 0x82}), 0, 0},
        {"four bytes cut by the end", Bytes({0xF0, 0x9F, 0x8C}), 0, 0},
        {"two bytes cut by a letter", "\xC3" "A", 0, 0},
        {"three bytes cut by a letter", "\xE2\x82" "A", 0, 0},
        {"four bytes cut by a letter", "\xF0\x9F\x8C" "A", 0, 0},
        {"four bytes cut by a new lead", "\xF0\x9F\x8C\xC3\xA9", 0, 0},
        {"third byte no continuation", Bytes({0xE2, 0x82, 0xC0}), 0, 0},
    };
    CheckReads(std::begin(cases), std::end(cases));
}

TEST(Utf8, WritesEachLength) {
    const struct {
        char32_t code;
        std::string bytes;
    } cases[] = {
        {0x00, Bytes({0x00})},
        {U'A', "A"},
        {0x7F, Bytes({0x7F})},
        {0x80, Bytes({0xC2, 0x80})},
        {0xE9, "\xC3\xA9"},
        {0x7FF, Bytes({0xDF, 0xBF})},
        {0x800, Bytes({0xE0, 0xA0, 0x80})},
        {0x2591, "\xE2\x96\x91"},
        {0xFFFF, Bytes({0xEF, 0xBF, 0xBF})},
        {0x10000, Bytes({0xF0, 0x90, 0x80, 0x80})},
        {0x1F319, "\xF0\x9F\x8C\x99"},
        {0x10FFFF, Bytes({0xF4, 0x8F, 0xBF, 0xBF})},
        // What UTF-8 cannot carry is written as U+FFFD, never as bytes no reader takes.
        {0xD800, "\xEF\xBF\xBD"},
        {0xDFFF, "\xEF\xBF\xBD"},
        {0x110000, "\xEF\xBF\xBD"},
        {0xFFFFFFFF, "\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<unsigned long>(c.code));
        // The text already there shows that AppendUtf8 adds to the string and does not replace it.
        std::string out = "<";
        AppendUtf8(out, c.code);
        EXPECT_EQ(out, "<" + c.bytes);
    }
}

// Every code point UTF-8 carries is written and read back as itself, in the length its
// range takes; every surrogate is refused both ways.
TEST(Utf8, EveryCodePointRoundTrips) {
    // HighestCodePoint itself is included. ASSERT ends the test at the first mismatch, which keeps
    // a systematic error from printing about a million failures.
    for (char32_t code = 0; code <= HighestCodePoint; ++code) {
        char bytes[LongestUtf8];
        const int length = EncodeUtf8(code, bytes);
        // The view takes its length from EncodeUtf8, since the buffer has no closing NUL and code
        // 0 is itself a zero byte.
        const std::string_view written(bytes, static_cast<size_t>(length));
        if (IsSurrogate(code)) {
            ASSERT_EQ(written, "\xEF\xBF\xBD") << static_cast<unsigned long>(code);
            // A surrogate has become U+FFFD, so reading it back would give another code and the
            // round trip below cannot hold.
            continue;
        }
        const int expected = code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
        const unsigned long shown = code;
        ASSERT_EQ(length, expected) << shown;
        // The lead byte alone must announce the same length that the writer used.
        ASSERT_EQ(Utf8LengthFromLead(static_cast<unsigned char>(bytes[0])), expected) << shown;
        const Utf8Character read = ReadUtf8(written);
        ASSERT_EQ(read.length, static_cast<size_t>(length)) << shown;
        ASSERT_EQ(static_cast<unsigned long>(read.code), shown);
    }
}

// The other way round: whatever bytes are read as a character are that character's one
// form, so no overlong form, surrogate or code point past U+10FFFF gets through under
// another name. Every sequence of two and three bytes, and four-byte ones with every lead
// and second byte.
TEST(Utf8, TakesOnlyTheOneFormOfEachCharacter) {
    // Bytes that are refused pass at once, as there is nothing to compare. Otherwise the code is
    // encoded again and must give exactly the bytes that were read: were C1 81 taken as 'A', it
    // would come back as the single byte 41 and fail.
    const auto check = [](const std::string& bytes) {
        const Utf8Character read = ReadUtf8(bytes);
        if (read.length == 0) return true;
        char written[LongestUtf8];
        const int length = EncodeUtf8(read.code, written);
        return !IsSurrogate(read.code) && read.code <= HighestCodePoint && read.length <= bytes.size() &&
               std::string_view(written, static_cast<size_t>(length)) == std::string_view(bytes).substr(0, read.length);
    };
    const auto hex = [](const std::string& bytes) {
        std::string shown;
        // Two hex digits, a space and the closing NUL fill the four bytes.
        char byte[4];
        for (unsigned char c : bytes) {
            std::snprintf(byte, sizeof byte, "%02X ", c);
            shown += byte;
        }
        return shown;
    };
    // Counts accepted characters, because check alone would also pass a reader that refuses
    // everything.
    long taken = 0;
    // Leads below 0x80 are left out: they are whole characters of one byte.
    for (unsigned first = 0x80; first <= 0xFF; ++first) {
        for (unsigned second = 0; second <= 0xFF; ++second) {
            const std::string two = Bytes({first, second});
            ASSERT_TRUE(check(two)) << hex(two);
            taken += ReadUtf8(two).length == 2;
            for (unsigned third = 0; third <= 0xFF; ++third) {
                const std::string three = Bytes({first, second, third});
                ASSERT_TRUE(check(three)) << hex(three);
                // Only a length of 3 counts here. C3 A9 followed by any third byte still reads as
                // two bytes, and would otherwise be counted 256 times more.
                taken += ReadUtf8(three).length == 3;
            }
            // Four full bytes would be too many combinations, so the last two take a letter, the
            // lowest and highest continuation bytes and the value just past them.
            for (unsigned third : {0x41u, 0x80u, 0xBFu, 0xC0u})
                for (unsigned fourth : {0x41u, 0x80u, 0xBFu, 0xC0u}) {
                    const std::string four = Bytes({first, second, third, fourth});
                    ASSERT_TRUE(check(four)) << hex(four);
                }
        }
    }
    // Each character of two bytes once, and each of three bytes that is no surrogate.
    EXPECT_EQ(taken, (0x800 - 0x80) + (0x10000 - 0x800 - 0x800));
}

TEST(Utf8, ReadsFromAnyPlaceInText) {
    // Six bytes, with characters starting at 0, 1 and 3. Offsets 2 and 4 fall inside a character
    // and are refused, not moved to its start; 6 is the end and 7 lies past it, and both read as
    // no character.
    const std::string text = "a\xC3\xA9\xE2\x82\xAC";
    const struct {
        size_t at;
        char32_t code;
        size_t length;
    } cases[] = {
        {0, U'a', 1}, {1, 0xE9, 2}, {2, 0, 0}, {3, 0x20AC, 3}, {4, 0, 0}, {6, 0, 0}, {7, 0, 0},
    };
    for (const auto& c : cases) {
        const Utf8Character read = ReadUtf8(text, c.at);
        EXPECT_EQ(read.length, c.length) << c.at;
        // Unlike in CheckReads, the code is compared for refusals too, so it must be 0 there.
        EXPECT_EQ(static_cast<unsigned long>(read.code), static_cast<unsigned long>(c.code)) << c.at;
    }
}

TEST(Utf8, LengthFromTheLeadByte) {
    // C0 and C1 could only begin overlong forms, and F5 upwards only codes past U+10FFFF, so they
    // get 0 like continuation bytes. ED gets 3 although ED A0 80 is a surrogate: the lead cannot
    // settle that, and ReadUtf8 has to look at the second byte.
    const struct {
        unsigned lead;
        int length;
    } cases[] = {
        {0x00, 1}, {0x41, 1}, {0x7F, 1}, {0x80, 0}, {0xBF, 0}, {0xC0, 0}, {0xC1, 0}, {0xC2, 2},
        {0xDF, 2}, {0xE0, 3}, {0xED, 3}, {0xEF, 3}, {0xF0, 4}, {0xF4, 4}, {0xF5, 0}, {0xFF, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utf8LengthFromLead(static_cast<unsigned char>(c.lead)), c.length) << std::hex << c.lead;
}

TEST(Utf8, WholeTexts) {
    // One bad place spoils the whole text, wherever it stands. The empty text is valid here,
    // though ReadUtf8 finds no character in it, so a length of 0 at the end must not count as an
    // error. The NUL case passes its length of 3, or the string would stop after the a.
    const struct {
        const char* what;
        std::string text;
        bool valid;
    } cases[] = {
        {"empty", "", true},
        {"ASCII with a NUL", std::string("a\0b", 3), true},
        {"all four lengths", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8C\x99z", true},
        {"Latin-1 byte among ASCII", "m\xE4rz", false},
        {"overlong in the middle", "ab\xC0\xAF" "cd", false},
        {"surrogate in the middle", "ab\xED\xA0\x80" "cd", false},
        {"past U+10FFFF at the end", "ab\xF4\x90\x80\x80", false},
        {"cut at the end", "caf\xC3", false},
        {"continuation after a whole character", "\xC3\xA9\xA9", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsValidUtf8(c.text), c.valid) << c.what;
}
}  // namespace
