#pragma once
#include <string>
#include <string_view>

// The one fact the program takes from the terminfo database: how many colours a terminal
// shows. Read from the compiled entries themselves, as ncurses writes them, so that the
// program needs no terminal library for one number.

// What a lookup gives besides a count: the entry has no colours at all (vt100,
// xterm-mono), or there is no entry to read (an unknown TERM, no database).
constexpr int NoColoursCapability = -1;
constexpr int NoTerminfoEntry = -2;

// The colours of a compiled entry (legacy or extended number format); NoColoursCapability
// when it has none, NoTerminfoEntry when the bytes are no entry.
int ColoursInEntry(std::string_view entry);

// The folders searched for an entry, in ncurses's order: $TERMINFO, ~/.terminfo, the
// folders of $TERMINFO_DIRS (an empty one standing for the system's), then the system's.
std::string TerminfoFolders(const char* terminfo, const char* home, const char* terminfoDirs);
// The colours of TERM's entry, looked up in these folders (separated by colons) under
// its first letter, or that letter in hexadecimal as some systems file them.
int TerminfoColours(const char* term, const std::string& folders);
