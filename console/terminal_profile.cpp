#include "console/terminal_profile.h"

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
    profile.multiplexer = (tmux != nullptr && *tmux != '\0') || (sty != nullptr && *sty != '\0') ||
                          (term != nullptr && (std::strncmp(term, "tmux", 4) == 0 || std::strncmp(term, "screen", 6) == 0));
    profile.linuxConsole = term != nullptr && std::strcmp(term, "linux") == 0;
    return profile;
}

TerminalProfile ProfileFromEnvironment() {
    // Only the character type is taken from the locale: numbers and messages stay as
    // the program writes them.
    std::setlocale(LC_CTYPE, "");
    return ProfileFrom(std::getenv("COLORTERM"), std::getenv("TERM"), std::getenv("TMUX"), std::getenv("STY"),
                       nl_langinfo(CODESET));
}

const TerminalProfile& ActiveProfile() { return Active(); }
void SetActiveProfile(const TerminalProfile& profile) { Active() = profile; }
