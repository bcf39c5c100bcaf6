#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "console/palette.h"

// What the user's terminal and locale take, read once from the environment: the colour
// depth, the character set, and whether a multiplexer stands between us and the
// terminal. The text screen and the graphics displays both go by it.

enum class ColourDepth { Ansi16, Indexed256, TrueColour };

struct TerminalProfile {
    ColourDepth colours = ColourDepth::Ansi16;
    bool utf8 = true;            // the locale's character set is UTF-8
    std::string charset;         // the locale's character set as nl_langinfo names it
    bool multiplexer = false;    // tmux or GNU screen: escape strings may be taken as titles
    bool tmux = false;           // the multiplexer is tmux (its panes are resized its own way)
    bool linuxConsole = false;   // TERM=linux: the console font fills only some block glyphs
    // The PC colours, one bit each (1 << colour), that go out as the nearest of the 256 at
    // sixteen colours: light grey and brown where TERM names a terminal known to take the
    // 256 although it claims fewer, since such terminals show ANSI colour 7 nearly as
    // bright as the bright white (xterm E5E5E5 beside FFFFFF) and colour 3 as yellow;
    // under GNU screen light grey alone (see ColoursFrom256). None elsewhere: not for
    // rxvt-unicode's 88 colours, nor the Linux console, whose sixteen are the PC's.
    std::uint16_t from256 = 0;
    // TERM names a terminal known to show SGR 90..97 as the bright colours by themselves;
    // one not known gets bold with them, as the oldest need.
    bool brightWithoutBold = false;
    // Erasing (CSI J, CSI K) fills with the current background colour, so a cleared row
    // shows the colour it was cleared in. Where this is not known the erased cells would
    // take the terminal's own background, which the theme decides.
    bool backgroundErase = false;
    // Colours are sent. Not where NO_COLOR is set (https://no-color.org) nor where TERM's
    // terminfo entry gives fewer than eight: then no SGR colour goes out, and what the
    // colours would tell is told by marks (below) and by reverse video.
    bool colour = true;
    // Every mark that colour carries also gets one that does not: a marker character
    // beside a day of the calendar, hatching in the graphs. Always without colour; with
    // it where LUNAVUE_MARKS asks, for eyes that tell some of the colours apart poorly.
    bool marks = false;
};

// Whether colours go out, from NO_COLOR (set and not empty: none) and the colours of
// TERM's terminfo entry (see terminfo.h; without an entry the terminal is taken to have
// them, as every terminal in use does).
bool ColourWanted(const char* noColor, int terminfoColours);
// Whether LUNAVUE_MARKS asks for the marks: set, and neither empty nor "0".
bool MarksAsked(const char* lunavueMarks);

// From COLORTERM, TERM, TMUX, STY, NO_COLOR, LUNAVUE_MARKS, the terminfo database and
// the LC_ALL / LC_CTYPE / LANG locale.
TerminalProfile ProfileFromEnvironment();
// The same from given values, for tests, colour on and no marks: any of them may be null.
TerminalProfile ProfileFrom(const char* colorterm, const char* term, const char* tmux, const char* sty,
                            const char* charset);

// The SGR parameters (without CSI and the final m) that select PC colour 0..15 of the
// palette as the foreground or the background at this depth: the exact colour in 24
// bits, the nearest of the fixed 256 (never 0..15, which themes change), or the ANSI
// colour of the sixteen.
std::string SgrColour(int pcColour, bool background, ColourDepth depth);
// The same, with the colours of from256 (TerminalProfile::from256) taken from the 256 at
// sixteen colours.
std::string SgrColour(int pcColour, bool background, ColourDepth depth, std::uint16_t from256);
// The same for this terminal.
std::string SgrColour(int pcColour, bool background, const TerminalProfile& profile);
// The SGR parameters of the text screen's foreground: light grey, or white for high
// intensity, as the colour alone where the terminal allows it; without colour bold or not.
std::string SgrTextForeground(bool bright, const TerminalProfile& profile);

// Whether the terminal TERM names can place the cursor, as every screen needs: not the
// dumb terminal (what editors' shell windows and pipes-to-printers claim), nor one that
// TERM does not name at all.
bool TerminalPlacesCursor(const char* term);

// The profile the program runs with: the environment's, unless a test set another.
const TerminalProfile& ActiveProfile();
void SetActiveProfile(const TerminalProfile& profile);
