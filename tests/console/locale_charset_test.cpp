#include "console/locale_charset.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "console/cp437.h"

namespace {

const char* const Utf8 = "UTF-8";
const char* const Ascii = "ANSI_X3.4-1968";  // what nl_langinfo names the C and POSIX locales' set
const char* const Latin1 = "ISO-8859-1";

const LocaleCharset& Set(const char* charset) { return CharsetNamed(charset, std::string(charset) == Utf8); }

std::string Hex(std::string_view bytes) {
    std::string text;
    char digits[4];
    for (char c : bytes) {
        std::snprintf(digits, sizeof digits, "%02X ", static_cast<unsigned char>(c));
        text += digits;
    }
    return text;
}

TEST(LocaleCharset, ScreenBytesGoOutAsTheLocalesNearestCharacter) {
    struct Case {
        const char* charset;
        std::uint8_t byte;
        std::string sent;
    } cases[] = {
        {Utf8, 0xF8, "\xc2\xb0"},      // degree sign
        {Utf8, 0xC9, "\xe2\x95\x94"},  // double corner
        {Utf8, 0x03, "\xe2\x99\xa5"},  // the heart of a control byte
        {Utf8, 'A', "A"},
        {Ascii, 'A', "A"},
        {Ascii, 0x00, " "},
        {Ascii, 0xF8, "o"},
        {Ascii, 0xB3, "|"},
        {Ascii, 0xC4, "-"},
        {Ascii, 0xBA, "|"},
        {Ascii, 0xCD, "="},
        {Ascii, 0xDA, "+"},
        {Ascii, 0xCE, "+"},
        {Ascii, 0xB5, "+"},  // single and double mixed
        {Ascii, 0xB1, "#"},
        {Ascii, 0xDB, "#"},
        {Ascii, 0x1A, ">"},
        {Ascii, 0x18, "^"},
        {Ascii, 0x84, "a"},
        {Ascii, 0x9A, "U"},
        {Ascii, 0xE1, "B"},
        {Ascii, 0xF9, "."},
        {Ascii, 0x7F, "^"},
        {Ascii, 0xFF, " "},
        {Latin1, 0xF8, "\xb0"},
        {Latin1, 0x84, "\xe4"},
        {Latin1, 0xE1, "\xdf"},  // sharp s
        {Latin1, 0xE6, "\xb5"},  // micro sign
        {Latin1, 0xAB, "\xbd"},  // one half
        {Latin1, 0x15, "\xa7"},  // section sign of a control byte
        {Latin1, 0xFF, "\xa0"},
        {Latin1, 0xC4, "-"},
        {Latin1, 0xC9, "+"},
        {Latin1, 0xB0, "#"},
        {Latin1, 0x9E, "P"},     // peseta
        {Latin1, 0xF9, "\xb7"},  // bullet operator: the middle dot, nearer than a full stop
        {Latin1, 0x07, "\xb7"},
        {Latin1, 0xED, "\xf8"},  // phi: o with stroke
        {"ISO-8859-15", 0xAB, "%"},     // that set gave up the halves
        {"ISO-8859-15", 0x84, "\xe4"},
        {"KOI8-R", 0xCD, "\xa0"},  // KOI8-R has the double line at 0xA0 ...
        {"KOI8-R", 0xC4, "-"},     // ... the single one at 0x80, a C1 control to a terminal
        {"KOI8-R", 0xF8, "o"},     // and the degree sign at 0x9C
        {"CP1251", 0x07, "\xb7"},  // its bullet is 0x95, also in the C1 range
        {"EUC-JP", 0xC4, "-"},     // two bytes there, and two columns wide
        {"EUC-JP", 0x84, "a"},
        {"EUC-JP", 0x9D, "Y"},  // its yen sign is the byte of the backslash
        {"NO-SUCH-SET", 0xF8, "o"},  // a set iconv does not know gets the stand-ins
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.charset << " byte " << Hex(std::string(1, static_cast<char>(c.byte))));
        EXPECT_EQ(Hex(Set(c.charset).Glyph(c.byte)), Hex(c.sent));
    }
}

TEST(LocaleCharset, EveryCellIsOneByteAndNeverAControlOutsideUtf8) {
    for (const char* charset : {Ascii, Latin1, "ISO-8859-15", "KOI8-R", "CP1251", "EUC-JP", "NO-SUCH-SET"}) {
        const LocaleCharset& set = Set(charset);
        for (int byte = 0; byte < 256; ++byte) {
            SCOPED_TRACE(testing::Message() << charset << " byte " << byte);
            std::string_view glyph = set.Glyph(static_cast<std::uint8_t>(byte));
            ASSERT_EQ(glyph.size(), 1u);
            auto sent = static_cast<unsigned char>(glyph[0]);
            EXPECT_FALSE(sent < 0x20 || (sent >= 0x7F && sent <= 0x9F)) << Hex(glyph);
            if (byte >= 0x20 && byte < 0x7F) {
                EXPECT_EQ(sent, byte);
            }
        }
    }
}

TEST(LocaleCharset, TypedBytesAreTheLocalesCharacters) {
    struct Case {
        const char* charset;
        std::uint8_t typed;
        int code;  // -1: none
    } cases[] = {
        {Latin1, 0xE4, 0x84},  // a umlaut
        {Latin1, 0xC4, 0x8E},
        {Latin1, 0xB0, 0xF8},  // degree sign
        {Latin1, 0xB5, 0xE6},  // micro sign
        {Latin1, 0xDF, 0xE1},
        {Latin1, 0xA0, 0xFF},  // no-break space
        {Latin1, 0xD7, -1},    // multiplication sign: not in the code page
        {Latin1, 0xA4, -1},    // currency sign
        {Latin1, 0x9B, -1},    // C1: never a character, and never CSI
        {Latin1, 0x80, -1},
        {"ISO-8859-15", 0xA4, -1},  // euro sign
        {"ISO-8859-15", 0xE9, 0x82},
        {"KOI8-R", 0xC1, -1},  // Cyrillic a
        {"KOI8-R", 0x9C, -1},  // its degree sign is in the C1 range
        {Ascii, 0xE4, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.charset << " typed " << static_cast<int>(c.typed));
        EXPECT_EQ(Set(c.charset).TypedBytes()[c.typed], c.code);
    }
}

TEST(LocaleCharset, NamesAreSpelledExactlyOrNotAtAll) {
    struct Case {
        const char* charset;
        std::string screen;
        std::optional<std::string> fileSystem;
    } cases[] = {
        {Utf8, "m\x84rz", "m\xc3\xa4rz"},
        {Utf8, "37\xf8", "37\xc2\xb0"},
        {Utf8, "A\xc9", "A\xe2\x95\x94"},
        {Utf8, "sub/plain.dat", "sub/plain.dat"},
        {Latin1, "m\x84rz", "m\xe4rz"},
        {Latin1, "caf\x82", "caf\xe9"},
        {Latin1, "A\xc9", std::nullopt},  // no box drawing in Latin-1, and no stand-in for a name
        {"ISO-8859-15", "\x9c", "\xa3"},   // pound sign
        {"ISO-8859-15", "\xab", std::nullopt},
        {"EUC-JP", "x\x9d", std::nullopt},  // the yen sign would come back as a backslash
        {Ascii, "plain", "plain"},
        {Ascii, "m\x84rz", std::nullopt},
        {Utf8, std::string("a\0b", 3), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.charset << " " << Hex(c.screen));
        std::optional<std::string> spelled = Set(c.charset).FileSystemName(c.screen);
        ASSERT_EQ(spelled.has_value(), c.fileSystem.has_value());
        if (spelled) {
            EXPECT_EQ(Hex(*spelled), Hex(*c.fileSystem));
        }
    }
}

TEST(LocaleCharset, FileSystemNamesShowInTheCodePage) {
    struct Case {
        const char* charset;
        std::string fileSystem;
        std::string screen;
    } cases[] = {
        {Utf8, "m\xc3\xa4rz.DAT", "m\x84rz.DAT"},
        {Utf8, "\xe2\x82\xac.dat", "?.dat"},  // the euro sign is not in the code page
        {Utf8, "bad\xff", "bad?"},             // not UTF-8
        {Utf8, "tab\there", "tab?here"},       // a control shows as a question mark
        {Utf8, "\xe2\x98\xba", "?"},           // a smiley is the glyph of a control byte
        {Latin1, "m\xe4rz.DAT", "m\x84rz.DAT"},
        {Latin1, "\xa4", "?"},
        {Ascii, "m\xe4rz", "m?rz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.charset << " " << Hex(c.fileSystem));
        EXPECT_EQ(Hex(Set(c.charset).ScreenName(c.fileSystem)), Hex(c.screen));
    }
}

// Whatever a name holds, the one the file system gets shows on the screen as typed.
TEST(LocaleCharset, EverySpelledNameShowsAsTyped) {
    for (const char* charset : {Utf8, Ascii, Latin1, "ISO-8859-15", "KOI8-R", "CP1251", "EUC-JP"}) {
        const LocaleCharset& set = Set(charset);
        int spelled = 0;
        for (int byte = 0x20; byte < 256; ++byte) {
            if (byte == 0x7F) continue;  // not typed: its glyph stands for a control key
            SCOPED_TRACE(testing::Message() << charset << " byte " << byte);
            std::string name = "x";
            name += static_cast<char>(byte);
            std::optional<std::string> onDisk = set.FileSystemName(name);
            if (!onDisk) continue;
            ++spelled;
            EXPECT_EQ(Hex(set.ScreenName(*onDisk)), Hex(name));
        }
        // ASCII at least, and in UTF-8 every byte.
        EXPECT_GE(spelled, std::string(charset) == Utf8 ? 256 - 0x20 - 1 : 0x7F - 0x20) << charset;
    }
}

}  // namespace
