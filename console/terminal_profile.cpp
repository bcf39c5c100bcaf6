#include "console/terminal_profile.h"

#include "console/terminfo.h"

#include <langinfo.h>

#include <clocale>
#include <cstdlib>
#include <cstring>

namespace {
bool Contains(const char* text, const char* part) { return text != nullptr && std::strstr(text, part) != nullptr; }

bool IsUtf8(const std::string& charset) {
    std::string folded;
    for (char c : charset)
        if (c != '-' && c != '_') folded += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return folded == "UTF8";
}

// The level of the 256-colour cube nearest to a channel, and its value.
int CubeLevel(int value) {
    constexpr int Levels[6] = {0, 95, 135, 175, 215, 255};
    int best = 0;
    for (int i = 1; i < 6; ++i)
        if (std::abs(Levels[i] - value) < std::abs(Levels[best] - value)) best = i;
    return best;
}

int Distance(const Rgb& a, int r, int g, int b) {
    return (a.r - r) * (a.r - r) + (a.g - g) * (a.g - g) + (a.b - b) * (a.b - b);
}

int Nearest256(const Rgb& colour) {
    constexpr int Levels[6] = {0, 95, 135, 175, 215, 255};
    int r = CubeLevel(colour.r), g = CubeLevel(colour.g), b = CubeLevel(colour.b);
    int best = 16 + 36 * r + 6 * g + b;
    int bestDistance = Distance(colour, Levels[r], Levels[g], Levels[b]);
    for (int i = 0; i < 24; ++i) {
        int grey = 8 + 10 * i;
        int distance = Distance(colour, grey, grey, grey);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = 232 + i;
        }
    }
    return best;
}

// Terminals that show SGR 90..97 as bright colours without bold, by their TERM: the
// name itself or the name and a dash before a variant.
constexpr const char* BrightColourTerminals[] = {"xterm", "linux", "rxvt", "tmux", "vte", "gnome", "konsole",
                                                 "putty", "alacritty", "foot", "kitty", "st", "wezterm", "mlterm"};

bool Named(const char* term, const char* name) {
    size_t length = std::strlen(name);
    return std::strncmp(term, name, length) == 0 && (term[length] == '\0' || term[length] == '-');
}

// Terminals that take the 256-colour sequences whatever colours their TERM claims, by
// their TERM: xterm (and what takes its name, kitty's xterm-kitty among them), tmux, and
// the emulators that have them from their start. rxvt-unicode may have 88, which number
// them otherwise.
constexpr const char* Takes256Terminals[] = {"xterm",     "tmux", "vte",   "gnome", "konsole", "putty",
                                             "alacritty", "foot", "kitty", "st",    "wezterm", "mlterm"};

constexpr std::uint16_t Grey = 1u << 7;
constexpr std::uint16_t Brown = 1u << 6;

// GNU screen brings the 256 down to the eight of a terminal outside whose TERM claims
// eight (Debian's xterm), by thresholds that turn brown's 130 red, the colour of a start
// day, where ANSI 3 stays yellow; its grey 248 becomes colour 7 there, as 37 would, and
// stays grey where screen passes the 256 on. TERM=screen outside tmux is taken for it.
std::uint16_t ColoursFrom256(const char* term, bool inTmux, bool inScreen) {
    if (inScreen) return Grey;
    if (inTmux) return Grey | Brown;
    if (term == nullptr) return 0;
    if (Named(term, "screen")) return Grey;
    for (const char* name : Takes256Terminals)
        if (Named(term, name)) return Grey | Brown;
    return 0;
}

// Terminals whose terminfo entries promise the background colour erase, by their TERM.
// kitty takes xterm's name but its entry makes no such promise.
constexpr const char* BackgroundEraseTerminals[] = {"xterm", "linux",     "rxvt", "vte", "gnome", "konsole",
                                                    "putty", "alacritty", "st",   "mlterm"};

// tmux erases in the current background (its own entry says otherwise, but its panes do);
// GNU screen does not unless told to, and TERM=screen may be either of the two.
bool ErasesInBackground(const char* term, bool inTmux, bool inScreen) {
    if (inScreen) return false;
    if (inTmux) return true;
    if (term == nullptr) return false;
    if (Named(term, "tmux")) return true;
    if (Named(term, "xterm-kitty")) return false;
    for (const char* name : BackgroundEraseTerminals)
        if (Named(term, name)) return true;
    return false;
}

// The run's one profile, read from the environment once, at its first use: the
// environment does not change under the program. SetActiveProfile replaces it.
TerminalProfile& Active() {
    static TerminalProfile profile = ProfileFromEnvironment();
    return profile;
}
}  // namespace

TerminalProfile ProfileFrom(const char* colorterm, const char* term, const char* tmux, const char* sty,
                            const char* charset) {
    TerminalProfile profile;
    if (Contains(colorterm, "truecolor") || Contains(colorterm, "24bit"))
        profile.colours = ColourDepth::TrueColour;
    else if (Contains(term, "256color"))
        profile.colours = ColourDepth::Indexed256;
    profile.charset = charset != nullptr ? charset : "";
    profile.utf8 = IsUtf8(profile.charset);
    const bool inTmux = tmux != nullptr && *tmux != '\0';
    const bool inScreen = sty != nullptr && *sty != '\0';
    profile.multiplexer = inTmux || inScreen ||
                          (term != nullptr && (std::strncmp(term, "tmux", 4) == 0 || std::strncmp(term, "screen", 6) == 0));
    profile.tmux = inTmux || (term != nullptr && std::strncmp(term, "tmux", 4) == 0);
    profile.linuxConsole = term != nullptr && std::strcmp(term, "linux") == 0;
    profile.from256 = ColoursFrom256(term, inTmux, inScreen);
    profile.backgroundErase = ErasesInBackground(term, inTmux, inScreen);
    profile.brightWithoutBold = profile.colours != ColourDepth::Ansi16;
    if (term != nullptr)
        for (const char* name : BrightColourTerminals)
            profile.brightWithoutBold = profile.brightWithoutBold || Named(term, name);
    return profile;
}

TerminalProfile ProfileFromEnvironment() {
    // Only the character type is taken from the locale: numbers and messages stay as
    // the program writes them.
    std::setlocale(LC_CTYPE, "");
    const char* term = std::getenv("TERM");
    TerminalProfile profile =
        ProfileFrom(std::getenv("COLORTERM"), term, std::getenv("TMUX"), std::getenv("STY"), nl_langinfo(CODESET));
    const std::string folders = TerminfoFolders(std::getenv("TERMINFO"), std::getenv("HOME"), std::getenv("TERMINFO_DIRS"));
    profile.colour = ColourWanted(std::getenv("NO_COLOR"), TerminfoColours(term, folders));
    profile.marks = !profile.colour || MarksAsked(std::getenv("LUNAVUE_MARKS"));
    return profile;
}

bool ColourWanted(const char* noColor, int terminfoColours) {
    if (noColor != nullptr && *noColor != '\0') return false;
    return terminfoColours == NoTerminfoEntry || terminfoColours >= 8;
}

bool MarksAsked(const char* lunavueMarks) {
    return lunavueMarks != nullptr && *lunavueMarks != '\0' && std::strcmp(lunavueMarks, "0") != 0;
}

std::string SgrColour(int pcColour, bool background, ColourDepth depth) {
    const Rgb& colour = Palette[pcColour & 15];
    switch (depth) {
        case ColourDepth::TrueColour:
            return std::string(background ? "48;2;" : "38;2;") + std::to_string(colour.r) + ";" +
                   std::to_string(colour.g) + ";" + std::to_string(colour.b);
        case ColourDepth::Indexed256:
            return std::string(background ? "48;5;" : "38;5;") + std::to_string(Nearest256(colour));
        case ColourDepth::Ansi16:
            break;
    }
    int base = (pcColour & 8) != 0 ? (background ? 100 : 90) : (background ? 40 : 30);
    return std::to_string(base + AnsiOrder[pcColour & 7]);
}

std::string SgrColour(int pcColour, bool background, ColourDepth depth, std::uint16_t from256) {
    const int colour = pcColour & 15;
    if (depth == ColourDepth::Ansi16 && ((from256 >> colour) & 1) != 0)
        return SgrColour(colour, background, ColourDepth::Indexed256);
    return SgrColour(colour, background, depth);
}

std::string SgrColour(int pcColour, bool background, const TerminalProfile& profile) {
    return SgrColour(pcColour, background, profile.colours, profile.from256);
}

std::string SgrTextForeground(bool bright, const TerminalProfile& profile) {
    if (!profile.colour) return bright ? "1" : "22";
    std::string colour = SgrColour(bright ? 15 : 7, false, profile);
    // Bold, once sent, is also taken back, since the sequences give only what changes.
    if (profile.colours == ColourDepth::Ansi16 && !profile.brightWithoutBold) return (bright ? "1;" : "22;") + colour;
    return colour;
}

bool TerminalPlacesCursor(const char* term) {
    return term != nullptr && *term != '\0' && std::strcmp(term, "dumb") != 0;
}

const TerminalProfile& ActiveProfile() { return Active(); }
void SetActiveProfile(const TerminalProfile& profile) { Active() = profile; }
