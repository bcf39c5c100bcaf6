/*
 * Checks what the console concludes from the terminal's environment, and the colour codes it
 * sends. The tests hand environment values to ProfileFrom as plain arguments and compare single
 * fields of the returned TerminalProfile with a table, so they change no real variable and need no
 * order among themselves. The cursor and colour tests call TerminalPlacesCursor and SgrColour
 * directly, without a profile. In the tables nullptr stands for an unset variable.
 */
#include "console/terminal_profile.h"

#include <gtest/gtest.h>

namespace {
TEST(TerminalProfile, TheEnvironmentDecidesDepthCharsetAndMultiplexer) {
    struct Case {
        // COLORTERM outranks TERM: "24bit" gives 24-bit colour even with a plain xterm. Without it
        // TERM decides, so xterm-256color gives 256 colours and xterm sixteen.
        const char* colorterm;
        const char* term;
        const char* tmux;
        const char* sty;
        const char* charset;
        ColourDepth colours;
        bool utf8;
        // One sign is enough: TMUX, STY, or a TERM of screen with neither variable set.
        bool multiplexer;
        bool inTmux;  // which one: its panes are resized its own way
    } cases[] = {
        {"truecolor", "xterm-256color", nullptr, nullptr, "UTF-8", ColourDepth::TrueColour, true, false, false},
        {"24bit", "xterm", nullptr, nullptr, "utf8", ColourDepth::TrueColour, true, false, false},
        {nullptr, "xterm-256color", nullptr, nullptr, "ANSI_X3.4-1968", ColourDepth::Indexed256, false, false, false},
        {nullptr, "xterm", nullptr, nullptr, "ISO-8859-1", ColourDepth::Ansi16, false, false, false},
        {nullptr, "tmux-256color", "/tmp/tmux-0/default,1,0", nullptr, "UTF-8", ColourDepth::Indexed256, true, true,
         true},
        {nullptr, "screen-256color", "/tmp/tmux-0/default,1,0", nullptr, "UTF-8", ColourDepth::Indexed256, true, true,
         true},
        {nullptr, "screen", nullptr, nullptr, "UTF-8", ColourDepth::Ansi16, true, true, false},
        {nullptr, "xterm", nullptr, "1234.pts-0.host", "UTF-8", ColourDepth::Ansi16, true, true, false},
        {nullptr, nullptr, nullptr, nullptr, nullptr, ColourDepth::Ansi16, false, false, false},
    };
    for (const auto& c : cases) {
        // A std::string must not be built from a null pointer, hence the placeholders.
        SCOPED_TRACE(std::string(c.term ? c.term : "(no TERM)") + " " + (c.charset ? c.charset : "(no charset)"));
        TerminalProfile profile = ProfileFrom(c.colorterm, c.term, c.tmux, c.sty, c.charset);
        EXPECT_EQ(profile.colours, c.colours);
        EXPECT_EQ(profile.utf8, c.utf8);
        EXPECT_EQ(profile.multiplexer, c.multiplexer);
        EXPECT_EQ(profile.tmux, c.inTmux);
    }
}

// An empty TERM is refused just like an unset one.
TEST(TerminalProfile, OnlyANamedTerminalOtherThanTheDumbOnePlacesTheCursor) {
    struct Case {
        const char* term;
        bool places;
    } cases[] = {{"xterm-256color", true}, {"linux", true}, {"vt100", true}, {"dumb", false}, {"", false},
                 {nullptr, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.term ? c.term : "(no TERM)");
        EXPECT_EQ(TerminalPlacesCursor(c.term), c.places);
    }
}

TEST(TerminalProfile, ColoursAsThePcShowsThemAtEachDepth) {
    struct Case {
        // Numbered as on the PC, with blue 1 and red 4, where ANSI has red 1 and blue 4. At
        // sixteen colours the two bits change places, so background 4 becomes 40 + 1 = 41. Bright
        // foregrounds start at 90, so 15 becomes 90 + 7 = 97.
        int colour;
        bool background;
        // At 256 colours the nearest palette entry is expected. Brown, 170;85;0, is closest to the
        // cube's 175, 95, 0, which are steps 3, 1 and 0: 16 + 36 * 3 + 6 * 1 + 0 = 130. Light grey
        // falls on the grey ramp instead, at 232 + 16 = 248.
        ColourDepth depth;
        const char* sgr;
    } cases[] = {
        {6, true, ColourDepth::TrueColour, "48;2;170;85;0"},  // brown, not yellow
        {15, false, ColourDepth::TrueColour, "38;2;255;255;255"},
        {7, false, ColourDepth::TrueColour, "38;2;170;170;170"},
        {6, true, ColourDepth::Indexed256, "48;5;130"},
        {0, true, ColourDepth::Indexed256, "48;5;16"},
        {7, false, ColourDepth::Indexed256, "38;5;248"},  // grey 168 is nearer than the cube's 175
        {1, true, ColourDepth::Indexed256, "48;5;19"},
        {6, true, ColourDepth::Ansi16, "43"},
        {4, true, ColourDepth::Ansi16, "41"},
        {15, false, ColourDepth::Ansi16, "97"},
        {7, false, ColourDepth::Ansi16, "37"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sgr);
        EXPECT_EQ(SgrColour(c.colour, c.background, c.depth), c.sgr);
    }
}
}  // namespace

namespace {
// At sixteen colours TERM decides how light grey, brown and the bright white are sent;
// inside a multiplexer the multiplexer reads the colours, whatever TERM was left.
TEST(TerminalProfile, SixteenColourTerminalsAreKnownByName) {
    struct Case {
        // Sharing the first letters is not enough: xterm-16color is treated as xterm, but
        // xtermlike, screenish and sterm get the same answers as an unset TERM.
        const char* term;
        const char* tmux;
        const char* sty;
        bool greyFrom256;
        bool brownFrom256;
        // Unlike the two flags above, this one still follows TERM inside a multiplexer: with STY
        // set, xterm gives true and vt100 false.
        bool brightWithoutBold;
    } cases[] = {
        {"xterm", nullptr, nullptr, true, true, true},
        {"xterm-16color", nullptr, nullptr, true, true, true},
        {"linux", nullptr, nullptr, false, false, true},
        {"rxvt-unicode", nullptr, nullptr, false, false, true},
        {"st", nullptr, nullptr, true, true, true},
        {"foot", nullptr, nullptr, true, true, true},
        {"tmux", nullptr, nullptr, true, true, true},
        {"screen", "/tmp/tmux-0/default,1,0", nullptr, true, true, false},  // tmux's older TERM
        {"screen", nullptr, "1234.pts-0.host", true, false, false},
        {"screen", nullptr, nullptr, true, false, false},
        {"screen-bce", nullptr, nullptr, true, false, false},
        {"screen.linux", nullptr, nullptr, false, false, false},
        {"vt100", "/tmp/tmux-0/default,1,0", nullptr, true, true, false},
        {"vt100", nullptr, "1234.pts-0.host", true, false, false},
        {"xterm", nullptr, "1234.pts-0.host", true, false, true},
        {"vt100", nullptr, nullptr, false, false, false},
        {"sterm", nullptr, nullptr, false, false, false},
        {"xtermlike", nullptr, nullptr, false, false, false},
        {"screenish", nullptr, nullptr, false, false, false},
        {nullptr, nullptr, nullptr, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.term ? c.term : "(no TERM)") + (c.tmux ? " in tmux" : "") +
                     (c.sty ? " in GNU screen" : ""));
        TerminalProfile profile = ProfileFrom(nullptr, c.term, c.tmux, c.sty, "UTF-8");
        EXPECT_EQ(profile.colours, ColourDepth::Ansi16);
        // from256 is a bit set indexed by the PC colour number, bit 7 for light grey and bit 6 for
        // brown. A plain xterm expects both, 0xC0, and GNU screen only the grey, 0x80.
        EXPECT_EQ((profile.from256 >> 7) & 1, c.greyFrom256 ? 1 : 0);
        EXPECT_EQ((profile.from256 >> 6) & 1, c.brownFrom256 ? 1 : 0);
        // The mask clears bits 6 and 7, so a bit set for some other colour fails the row.
        EXPECT_EQ(profile.from256 & ~0xC0, 0) << "only grey and brown";
        EXPECT_EQ(profile.brightWithoutBold, c.brightWithoutBold);
    }
    // Past sixteen colours no terminal needs bold for the bright white.
    EXPECT_TRUE(ProfileFrom("truecolor", nullptr, nullptr, nullptr, "UTF-8").brightWithoutBold);
}
}  // namespace

namespace {
// Erasing in the background colour is taken only where the terminal is known to do it.
TEST(TerminalProfile, BackgroundEraseOnlyWhereTheTerminalIsKnownForIt) {
    struct Case {
        const char* term;
        const char* tmux;
        // STY overrules a TERM that would pass alone: xterm-256color gives true without it and
        // false with it.
        const char* sty;
        // False is the cautious answer: if the erase were wrongly relied on, cleared cells would
        // show the default colour instead of the background.
        bool backgroundErase;
    } cases[] = {
        {"xterm", nullptr, nullptr, true},
        {"xterm-256color", nullptr, nullptr, true},
        {"linux", nullptr, nullptr, true},
        {"rxvt-unicode-256color", nullptr, nullptr, true},
        {"st-256color", nullptr, nullptr, true},
        {"tmux-256color", "/tmp/tmux-1/default,1,0", nullptr, true},
        {"screen", "/tmp/tmux-1/default,1,0", nullptr, true},  // tmux's older TERM
        {"screen", nullptr, "1234.pts-0.host", false},         // GNU screen erases in the default colour
        {"screen", nullptr, nullptr, false},                   // either of the two
        {"xterm-256color", nullptr, "1234.pts-0.host", false},
        {"xterm-kitty", nullptr, nullptr, false},
        {"vt100", nullptr, nullptr, false},
        {"sterm", nullptr, nullptr, false},
        {nullptr, nullptr, nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.term ? c.term : "(no TERM)") + (c.tmux ? " in tmux" : "") +
                     (c.sty ? " in GNU screen" : ""));
        EXPECT_EQ(ProfileFrom(nullptr, c.term, c.tmux, c.sty, "UTF-8").backgroundErase, c.backgroundErase);
    }
}
}  // namespace
