#pragma once
#include <string>
#include <string_view>

#include "console/graphics/palette.h"

// What the user's terminal and locale take, read once from the environment: the colour
// depth, the character set, and whether a multiplexer stands between us and the
// terminal. The text screen and the graphics displays both go by it.

enum class ColourDepth { Ansi16, Indexed256, TrueColour };

struct TerminalProfile {
    ColourDepth colours = ColourDepth::Ansi16;
    bool utf8 = true;            // the locale's character set is UTF-8
    std::string charset;         // the locale's character set as nl_langinfo names it
    bool multiplexer = false;    // tmux or GNU screen: escape strings may be taken as titles
    bool linuxConsole = false;   // TERM=linux: the console font fills only some block glyphs
};

// From COLORTERM, TERM, TMUX, STY and the LC_ALL / LC_CTYPE / LANG locale.
TerminalProfile ProfileFromEnvironment();
// The same from given values, for tests: any of them may be null.
TerminalProfile ProfileFrom(const char* colorterm, const char* term, const char* tmux, const char* sty,
                            const char* charset);

// The SGR parameters (without CSI and the final m) that select PC colour 0..15 of the
// palette as the foreground or the background at this depth: the exact colour in 24
// bits, the nearest of the fixed 256 (never 0..15, which themes change), or the ANSI
// colour of the sixteen.
std::string SgrColour(int pcColour, bool background, ColourDepth depth);

// The profile the program runs with: the environment's, unless a test set another.
const TerminalProfile& ActiveProfile();
void SetActiveProfile(const TerminalProfile& profile);
