/*
 * Feeds byte strings to a KeyDecoder as a terminal would send them and compares the codes that
 * come out of a KeyQueue with tables of expected ones. Plain characters come out as one code,
 * cursor and function keys as a 0 followed by a second code. Most tables go through Check and
 * Decode, which feed a case in one piece; the later tests drive the decoder themselves to choose a
 * character set or to split the input over time. Time is a number the test passes in, so nothing
 * sleeps. Each run feeds first, then calls Expire or Flush to settle what is still held, and
 * drains the queue last.
 */
#include "console/key_decoder.h"

#include <gtest/gtest.h>

#include "console/locale_charset.h"

#include <string>
#include <vector>

namespace {

// Escape and the rest, spelled apart so that a hex escape never swallows the next letter.
std::string E(const std::string& rest) { return "\x1b" + rest; }

// Returns single codes, not keys, so an arrow key adds two entries, such as 0 and 72. The queue is
// left empty, which lets a test drain it again after a later feed.
std::vector<int> Drain(KeyQueue& keys) {
    std::vector<int> codes;
    while (!keys.Empty()) codes.push_back(keys.Pop());
    return codes;
}

// The length is passed along with the pointer, so a NUL inside the string reaches the decoder like
// any other byte.
void FeedText(KeyDecoder& decoder, const std::string& bytes, std::int64_t atMs, KeyQueue& keys) {
    decoder.Feed(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), atMs, keys);
}

// All bytes at one moment, then long enough for anything held to come out.
std::vector<int> Decode(const std::string& bytes) {
    // A new decoder for each call, so a start held at the end of one case cannot run into the
    // next.
    KeyDecoder decoder;
    KeyQueue keys;
    FeedText(decoder, bytes, 0, keys);
    // The bytes came at 0 and the escape delay is 50 ms, so 1000 is well past it. Without this
    // step a lone Escape would still be held and missing from the result.
    decoder.Expire(1000, keys);
    return Drain(keys);
}

// The codes are in the order they are popped; an empty list means the bytes must produce nothing
// at all. The bytes are a std::string because one case holds a NUL, which would end a C string
// early.
struct Case {
    const char* name;
    std::string bytes;
    std::vector<int> codes;
};

// A wrong case is reported under its name and the loop goes on, so one run shows every case that
// fails.
void Check(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Decode(c.bytes), c.codes);
    }
}

// Terminals spell the same key differently, and all spellings must give one pair: Home arrives
// here as ESC [ H, ESC O H, ESC [ 1 ~ and ESC [ 7 ~, and is 0, 71 each time. The last case puts
// two forms back to back, so the first must end exactly at its final letter.
TEST(KeyDecoderTest, CursorAndEditingKeysInEveryForm) {
    Check({
        {"Up CSI", E("[A"), {0, 72}},
        {"Down CSI", E("[B"), {0, 80}},
        {"Right CSI", E("[C"), {0, 77}},
        {"Left CSI", E("[D"), {0, 75}},
        {"Up SS3", E("OA"), {0, 72}},
        {"Down SS3", E("OB"), {0, 80}},
        {"Right SS3", E("OC"), {0, 77}},
        {"Left SS3", E("OD"), {0, 75}},
        {"Home CSI H", E("[H"), {0, 71}},
        {"End CSI F", E("[F"), {0, 79}},
        {"Home SS3 H", E("OH"), {0, 71}},
        {"End SS3 F", E("OF"), {0, 79}},
        {"Home 1~", E("[1~"), {0, 71}},
        {"End 4~", E("[4~"), {0, 79}},
        {"Home 7~ (rxvt)", E("[7~"), {0, 71}},
        {"End 8~ (rxvt)", E("[8~"), {0, 79}},
        {"Ins", E("[2~"), {0, 82}},
        {"Del", E("[3~"), {0, 83}},
        {"PgUp", E("[5~"), {0, 73}},
        {"PgDn", E("[6~"), {0, 81}},
        {"Shift-Tab", E("[Z"), {0, 15}},
        {"keypad 5", E("[E"), {0, 76}},
        {"two keys in one read", E("[A") + E("OB"), {0, 72, 0, 80}},
    });
}

// Neither side counts evenly. F1 to F10 give 59 to 68, but F11 and F12 jump to 133 and 134, and
// the parameters skip 16 and 22. The Linux console sends a second bracket: ESC [ [ A is F1, while
// ESC [ A is Up, so that bracket must not be taken for the end of the sequence.
TEST(KeyDecoderTest, FunctionKeysInEveryForm) {
    Check({
        {"F1 SS3", E("OP"), {0, 59}},
        {"F2 SS3", E("OQ"), {0, 60}},
        {"F3 SS3", E("OR"), {0, 61}},
        {"F4 SS3", E("OS"), {0, 62}},
        {"F1 11~", E("[11~"), {0, 59}},
        {"F2 12~", E("[12~"), {0, 60}},
        {"F3 13~", E("[13~"), {0, 61}},
        {"F4 14~", E("[14~"), {0, 62}},
        {"F5", E("[15~"), {0, 63}},
        {"F6", E("[17~"), {0, 64}},
        {"F7", E("[18~"), {0, 65}},
        {"F8", E("[19~"), {0, 66}},
        {"F9", E("[20~"), {0, 67}},
        {"F10", E("[21~"), {0, 68}},
        {"F11", E("[23~"), {0, 133}},
        {"F12", E("[24~"), {0, 134}},
        {"F1 linux console", E("[[A"), {0, 59}},
        {"F5 linux console", E("[[E"), {0, 63}},
        {"no F16 here", E("[16~") + "x", {'x'}},
    });
}

// The modifier parameter is 1 plus a bit for each key held: Shift 1, Alt 2, Ctrl 4. So 5 is Ctrl,
// and 6 is Ctrl with Shift, which gives the Ctrl code. A combination without a code falls back to
// the plain key, as Shift-Up gives 0, 72. The rxvt forms carry no parameter: they change the final
// byte, to ^ or to a small letter.
TEST(KeyDecoderTest, ModifiersGiveThePcCodeOrThePlainKey) {
    Check({
        {"Ctrl-Left", E("[1;5D"), {0, 115}},
        {"Ctrl-Right", E("[1;5C"), {0, 116}},
        {"Ctrl-End", E("[1;5F"), {0, 117}},
        {"Ctrl-PgDn", E("[6;5~"), {0, 118}},
        {"Ctrl-Home", E("[1;5H"), {0, 119}},
        {"Ctrl-PgUp", E("[5;5~"), {0, 132}},
        {"Ctrl-Up", E("[1;5A"), {0, 141}},
        {"Ctrl-Down", E("[1;5B"), {0, 145}},
        {"Ctrl-Shift-Left counts as Ctrl", E("[1;6D"), {0, 115}},
        {"Shift-Up has no PC code", E("[1;2A"), {0, 72}},
        {"Shift-Del has no PC code", E("[3;2~"), {0, 83}},
        {"Alt-Up", E("[1;3A"), {0, 152}},
        {"Ctrl-F1", E("[1;5P"), {0, 94}},
        {"Shift-F5", E("[15;2~"), {0, 88}},
        {"Alt-F12", E("[24;3~"), {0, 140}},
        {"rxvt Ctrl-Home", E("[7^"), {0, 119}},
        {"rxvt Ctrl-Left", E("Od"), {0, 115}},
        {"rxvt Shift-Up", E("[a"), {0, 72}},
        {"modifier alone after SS3", E("O5D"), {0, 115}},
    });
}

// A line feed is swallowed only directly after a carriage return, so CR CR LF is two Enters and LF
// LF is two as well. NUL has to go because 0 introduces a two-code key: a, 0, b would read as a
// followed by the key 0, 98.
TEST(KeyDecoderTest, AltKeysControlKeysAndLineEnds) {
    Check({
        {"Alt-q", E("q"), {0, 16}},
        {"Alt-Q", E("Q"), {0, 16}},
        {"Alt-w", E("w"), {0, 17}},
        {"Alt-M", E("M"), {0, 50}},
        {"Alt-1", E("1"), {0, 120}},
        {"Alt-9", E("9"), {0, 128}},
        {"Alt-0", E("0"), {0, 129}},
        {"Escape then a key with no Alt code", E("!"), {27, '!'}},
        {"DEL is Backspace", "\x7f", {8}},
        {"Ctrl-H is Backspace", "\x08", {8}},
        {"CR", "\r", {13}},
        {"LF alone", "\n", {13}},
        {"CR LF once", "\r\n", {13}},
        {"piped Q and LF", "Q\n", {'Q', 13}},
        {"two LFs", "\n\n", {13, 13}},
        {"two CRs then LF", "\r\r\n", {13, 13}},
        {"Ctrl-P", "\x10", {16}},
        {"Ctrl-N", "\x0e", {14}},
        {"Ctrl-Q", "\x11", {17}},
        {"Ctrl-S", "\x13", {19}},
        {"NUL dropped", std::string("a\0b", 3), {'a', 'b'}},
        {"plain text", "Yn5?", {'Y', 'n', '5', '?'}},
    });
}

// The trailing x catches both mistakes: a sequence ended too early leaves its tail behind as typed
// text, one ended too late swallows the x. The X10 mouse report has no final byte after its M, so
// its three raw bytes must be counted off.
TEST(KeyDecoderTest, RepliesAndReportsAreDroppedWhole) {
    // Each is followed by a key, which must come through alone.
    Check({
        {"DA1 reply", E("[?62;4c") + "x", {'x'}},
        {"window size report", E("[4;600;800t") + "x", {'x'}},
        {"cursor position report", E("[12;40R") + "x", {'x'}},
        {"focus in", E("[I") + "x", {'x'}},
        {"focus out", E("[O") + "x", {'x'}},
        {"SGR mouse", E("[<0;10;5M") + "x", {'x'}},
        {"X10 mouse with raw bytes", E("[M") + " !!x", {'x'}},
        {"kitty graphics answer", E("_Gi=31;OK") + E("\\") + "x", {'x'}},
        {"OSC ended by BEL", E("]11;rgb:0000/0000/0000") + "\x07x", {'x'}},
        {"OSC ended by ST", E("]10;rgb:ffff/ffff/ffff") + E("\\") + "x", {'x'}},
        {"DCS reply", E("P1$r0m") + E("\\") + "x", {'x'}},
        {"kitty keyboard reply", E("[?0u") + "x", {'x'}},
        {"bracketed paste marker", E("[200~") + "x", {'x'}},
        {"overlong parameters", E("[1;2;3;4;5;6;7;8;9;10;11~") + "x", {'x'}},
        {"intermediate byte", E("[1 q") + "x", {'x'}},
        {"reply then arrow", E("[?62;4c") + E("[A"), {0, 72}},
    });
}

// The codes are code page bytes. C2 B0 carries the bits 2 and 30 hex, together U+00B0, which is
// 248 there. E0 82 B0 carries the same value in three bytes and must still give nothing. A
// character cut short loses only its own bytes: in E2 96 C3 A9 the first two are dropped and C3
// starts a new character, the 130.
TEST(KeyDecoderTest, Utf8MapsToTheCodePageOrIsDropped) {
    Check({
        {"degree sign", "\xc2\xb0", {248}},
        {"e acute", "\xc3\xa9", {130}},
        {"u umlaut", "\xc3\xbc", {129}},
        {"light shade", "\xe2\x96\x91", {176}},
        {"Greek mu as micro", "\xce\xbc", {230}},
        {"euro sign: not in the set",
         "\xe2\x82\xac"
         "x",
         {'x'}},
        {"smiley: a glyph of a control byte",
         "\xe2\x98\xba"
         "x",
         {'x'}},
        {"emoji",
         "\xf0\x9f\x98\x80"
         "x",
         {'x'}},
        {"lone continuation byte",
         "\x80"
         "x",
         {'x'}},
        {"overlong slash",
         "\xc0\xaf"
         "x",
         {'x'}},
        {"cut short by ASCII",
         "\xc3"
         "x",
         {'x'}},
        // Read as bare bits these would be the degree sign and the light shade.
        {"overlong degree sign: dropped whole", "\xe0\x82\xb0", {}},
        {"overlong light shade: dropped whole", "\xf0\x82\x96\x91", {}},
        {"surrogate: dropped whole",
         "\xed\xa0\x80"
         "x",
         {'x'}},
        {"past U+10FFFF: dropped whole",
         "\xf4\x90\x80\x80"
         "x",
         {'x'}},
        {"cut short by the next character", "\xe2\x96\xc3\xa9", {130}},
        {"degree in text",
         "3\xc2\xb0"
         "C",
         {'3', 248, 'C'}},
    });
}

// The same bytes typed in a UTF-8, a Latin-1 and an ASCII locale: keys and sequences
// decode alike; text is each locale's own.
TEST(KeyDecoderTest, TypedTextIsInTheLocalesCharacterSet) {
    struct LocaleCase {
        const char* name;
        std::string bytes;
        std::vector<int> utf8, latin1, ascii;
    };
    // A high byte that is a whole letter in Latin-1 may be the start of a longer character in
    // UTF-8. E4 announces three bytes, so in "m\xe4rz" the r cuts it short and only m, r and z
    // remain.
    const LocaleCase cases[] = {
        {"a umlaut in UTF-8", "\xc3\xa4", {0x84}, {}, {}},  // Latin-1 reads A tilde and the currency sign
        {"a umlaut in Latin-1", "m\xe4rz", {'m', 'r', 'z'}, {'m', 0x84, 'r', 'z'}, {'m', 'r', 'z'}},
        {"degree sign in Latin-1", "37\xb0", {'3', '7'}, {'3', '7', 248}, {'3', '7'}},
        {"multiplication sign: not in the code page", "\xd7x", {'x'}, {'x'}, {'x'}},
        {"8-bit CSI is no sequence", "\x9b" "A", {'A'}, {'A'}, {'A'}},
        {"cursor key", E("[A"), {0, 72}, {0, 72}, {0, 72}},
        {"Ctrl-Left", E("[1;5D"), {0, 115}, {0, 115}, {0, 115}},
        {"F5 with a Latin-1 letter after it", E("[15~") + "\xe9", {0, 63}, {0, 63, 130}, {0, 63}},
        {"Escape then a Latin-1 letter", E("\xe4"), {27}, {27, 0x84}, {27}},
        {"Alt-q", E("q"), {0, 16}, {0, 16}, {0, 16}},
        {"a Latin-1 letter cuts a sequence off and counts", E("[1\xe4"), {}, {0x84}, {}},
        {"DEL, CR LF", "\x7f\r\n", {8, 13}, {8, 13}, {8, 13}},
    };
    // The false says that the set is not UTF-8. A table gives the code for each typed byte, or -1
    // where there is none: E4 is 84 hex in Latin-1 and -1 in ASCII, where the byte therefore
    // produces nothing.
    const TypedByteTable& latin1 = CharsetNamed("ISO-8859-1", false).TypedBytes();
    const TypedByteTable& ascii = CharsetNamed("ANSI_X3.4-1968", false).TypedBytes();
    for (const LocaleCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Decode never calls UseSingleByteText, so this checks the decoder's default, UTF-8.
        EXPECT_EQ(Decode(c.bytes), c.utf8) << "UTF-8";
        for (auto [table, codes] : {std::pair{&latin1, &c.latin1}, std::pair{&ascii, &c.ascii}}) {
            KeyDecoder decoder;
            // Set before the first feed, so that no byte of the case is read as UTF-8.
            decoder.UseSingleByteText(table);
            KeyQueue keys;
            FeedText(decoder, c.bytes, 0, keys);
            decoder.Expire(1000, keys);
            EXPECT_EQ(Drain(keys), *codes) << (table == &latin1 ? "Latin-1" : "ASCII");
        }
    }
}

// Bytes arriving in pieces: each feed at its time, then the decoder asked at expireAt.
struct TimedFeed {
    std::int64_t atMs;
    std::string bytes;
};
struct TimedCase {
    const char* name;
    std::vector<TimedFeed> feeds;
    // On the same clock as the feeds. Expire is called once, after the last of them.
    std::int64_t expireAtMs;
    std::vector<int> codes;
};

// What a held start becomes depends on how far it got. A lone Escape is the key 27 once 50 ms have
// passed since the last byte; an introducer alone turns into an Alt key, ESC O into 0, 24; a
// sequence that already has parameters is dropped, since its bytes were not typed.
TEST(KeyDecoderTest, HeldStartsAndTheEscapeDelay) {
    const TimedCase cases[] = {
        {"lone Escape not before the delay", {{0, E("")}}, 49, {}},
        {"lone Escape at the delay", {{0, E("")}}, 50, {27}},
        {"the delay counts from the last byte", {{0, "a"}, {40, E("")}}, 80, {'a'}},
        {"Escape pressed twice", {{0, E("") + E("")}}, 100, {27, 27}},
        {"sequence split within the delay", {{0, E("[1;")}, {20, "5D"}}, 30, {0, 115}},
        {"sequence split at its introducer", {{0, E("")}, {30, "[A"}}, 40, {0, 72}},
        {"UTF-8 split", {{0, "\xc2"}, {5, "\xb0"}}, 10, {248}},
        {"CR and LF in two reads", {{0, "\r"}, {5, "\n"}}, 10, {13}},
        {"Escape, then keys after the delay", {{0, E("")}, {100, "[A"}}, 200, {27, '[', 'A'}},
        {"Alt-O alone is not SS3", {{0, E("O")}}, 100, {0, 24}},
        {"Alt-P alone is not DCS", {{0, E("P")}}, 100, {0, 25}},
        {"Alt-[ alone is not CSI", {{0, E("[")}}, 100, {0, 26}},
        {"a broken-off sequence is dropped", {{0, E("[1;5")}, {100, "x"}}, 200, {'x'}},
        {"an unended string gives up after the delay", {{0, E("_Gi=1")}, {100, "q"}}, 200, {'q'}},
    };
    for (const TimedCase& c : cases) {
        SCOPED_TRACE(c.name);
        KeyDecoder decoder;
        KeyQueue keys;
        // Expire is not called between feeds, so a late feed must itself settle what is overdue
        // before it reads its own bytes. With Escape at 0 and "[A" at 100 the result is 27, [ and
        // A, not the Up key.
        for (const TimedFeed& feed : c.feeds) FeedText(decoder, feed.bytes, feed.atMs, keys);
        decoder.Expire(c.expireAtMs, keys);
        EXPECT_EQ(Drain(keys), c.codes);
    }
}

// The answer is -1 when nothing is held, otherwise the milliseconds left, and it stops at 0
// instead of going negative. At 130, 30 of the 50 ms since the byte at 100 are gone, so 20 remain.
TEST(KeyDecoderTest, SaysHowLongTheHeldStartMayWait) {
    KeyDecoder decoder;
    KeyQueue keys;
    EXPECT_EQ(decoder.MsUntilDue(0), -1);
    FeedText(decoder, E(""), 100, keys);
    EXPECT_TRUE(decoder.HoldsPartial());
    EXPECT_EQ(decoder.MsUntilDue(100), KeyDecoder::EscapeDelayMs);
    EXPECT_EQ(decoder.MsUntilDue(130), KeyDecoder::EscapeDelayMs - 30);
    EXPECT_EQ(decoder.MsUntilDue(500), 0);
    decoder.Expire(500, keys);
    EXPECT_FALSE(decoder.HoldsPartial());
    EXPECT_EQ(decoder.MsUntilDue(500), -1);
    EXPECT_EQ(Drain(keys), std::vector<int>{27});

    // At the end of input what is held comes out at once.
    FeedText(decoder, E(""), 600, keys);
    // Flush takes no time, so the Escape fed at 600 need not wait for its delay.
    decoder.Flush(keys);
    EXPECT_EQ(Drain(keys), std::vector<int>{27});
}

}  // namespace
