/*
 * Checks how colour support is read from compiled terminfo entries, from the bytes of one entry up
 * to the decision to use colour at all. Entry and NumbersWithColours build small entries in
 * memory; ColoursInEntry gets them directly, and TerminfoColours finds them as files in a
 * temporary database. NoTerminfoEntry and NoColoursCapability must stay distinct throughout,
 * because ColourWanted keeps colour for the first and drops it for the second.
 */
#include "console/terminfo.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console/terminal_profile.h"

namespace {

// A compiled entry as ncurses writes one: the header, the names, the booleans, a pad byte
// where they end on an odd byte, then the numbers in 16 or 32 bits.
std::string Entry(bool extended, const std::string& names, int booleans, const std::vector<long>& numbers) {
    std::string bytes;
    // Writes the low byte first, whatever the host's byte order. A negative value keeps its sign
    // through the shift, so in 16 bits -1 becomes FF FF and -2 becomes FE FF.
    auto put = [&](long value, int width) {
        for (int i = 0; i < width; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    // The magic number tells the reader how wide the numbers are, so it must agree with the width
    // chosen at the end.
    put(extended ? 01036 : 0432, 2);
    put(static_cast<long>(names.size()) + 1, 2);
    put(booleans, 2);
    put(static_cast<long>(numbers.size()), 2);
    put(0, 2);
    put(0, 2);
    bytes += names;
    bytes += '\0';
    bytes.append(static_cast<size_t>(booleans), '\1');
    // The header has 12 bytes, so the names and booleans decide the parity. "ab", its NUL and 2
    // booleans make 17 bytes in all, and the pad moves the numbers to offset 18.
    if (bytes.size() % 2 != 0) bytes += '\0';
    for (long number : numbers) put(number, extended ? 4 : 2);
    return bytes;
}

// Fourteen numbers, `colors` the last of them.
std::vector<long> NumbersWithColours(long colours) {
    // The colours sit at index 13, so a list of three numbers cannot hold them. In an entry -1
    // marks an absent capability and -2 a cancelled one.
    std::vector<long> numbers = {80, 8, 24, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, colours};
    return numbers;
}

TEST(Terminfo, TheColoursOfACompiledEntry) {
    struct Case {
        const char* what;
        // The entry cut to 30 bytes has 20 before its numbers, which leaves five of the fourteen
        // its header promises. That makes it a broken entry, not one without colours.
        std::string entry;
        int colours;
    } cases[] = {
        {"eight, in 16 bits", Entry(false, "xterm|an xterm", 38, NumbersWithColours(8)), 8},
        {"an odd names-and-booleans part padded", Entry(false, "ab", 2, NumbersWithColours(16)), 16},
        {"256, in the 32 bits of the extended format", Entry(true, "xterm-256color", 38, NumbersWithColours(256)),
         256},
        {"beyond 16 bits", Entry(true, "direct", 3, NumbersWithColours(0x1000000)), 0x1000000},
        {"absent", Entry(false, "vt100", 10, NumbersWithColours(-1)), NoColoursCapability},
        {"cancelled", Entry(false, "mono", 10, NumbersWithColours(-2)), NoColoursCapability},
        {"fewer numbers than colors needs", Entry(false, "vt52", 4, {80, 8, 24}), NoColoursCapability},
        {"cut off inside the numbers", Entry(false, "cut", 4, NumbersWithColours(8)).substr(0, 30), NoTerminfoEntry},
        {"no magic", std::string("#!/bin/sh\necho not an entry\n"), NoTerminfoEntry},
        {"too short for a header", std::string("\x1a\x01", 2), NoTerminfoEntry},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ColoursInEntry(c.entry), c.colours);
    }
}

TEST(Terminfo, FoldersInTheOrderNcursesSearchesThem) {
    const std::string system = "/etc/terminfo:/lib/terminfo:/usr/share/terminfo";
    struct Case {
        const char* terminfo;
        const char* home;
        // This list replaces the system folders, and an empty element in it puts them back at that
        // place.
        const char* dirs;
        std::string folders;
    } cases[] = {
        {nullptr, nullptr, nullptr, system},
        {"/opt/ti", "/home/u", nullptr, "/opt/ti:/home/u/.terminfo:" + system},
        {nullptr, "/home/u", "/a:/b", "/home/u/.terminfo:/a:/b"},
        {nullptr, nullptr, "/a::/b", "/a:" + system + ":/b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folders);
        EXPECT_EQ(TerminfoFolders(c.terminfo, c.home, c.dirs), c.folders);
    }
}

// Entries filed under their first letter or under its code in hexadecimal, in the first
// folder that has them; a name that would leave the database is not looked up.
TEST(Terminfo, AnEntryIsFoundUnderItsLetterInTheFirstFolderThatHasIt) {
    // The process id keeps test runs at the same time out of each other's folders.
    const std::filesystem::path root = std::filesystem::temp_directory_path() / ("terminfo-" + std::to_string(getpid()));
    std::filesystem::remove_all(root);
    auto write = [&](const std::filesystem::path& path, const std::string& bytes) {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    };
    write(root / "one/m/mono", Entry(false, "mono", 4, NumbersWithColours(-1)));
    write(root / "one/x/xt", Entry(false, "xt", 4, NumbersWithColours(8)));
    write(root / "two/x/xt", Entry(false, "xt", 4, NumbersWithColours(256)));
    // 68 is the hexadecimal code of h.
    write(root / "two/68/hexed", Entry(true, "hexed", 4, NumbersWithColours(88)));
    // A valid entry, so that only the check on the name can refuse it: one/./../two/s/secret would
    // lead here.
    write(root / "two/s/secret", Entry(false, "secret", 4, NumbersWithColours(8)));
    const std::string folders = (root / "none").string() + ":" + (root / "one").string() + ":" + (root / "two").string();
    struct Case {
        const char* term;
        int colours;
    } cases[] = {
        {"xt", 8}, {"mono", NoColoursCapability}, {"hexed", 88}, {"unknown", NoTerminfoEntry},
        {"../two/s/secret", NoTerminfoEntry}, {"", NoTerminfoEntry}, {nullptr, NoTerminfoEntry},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.term != nullptr ? c.term : "(null)");
        EXPECT_EQ(TerminfoColours(c.term, folders), c.colours);
    }
    std::filesystem::remove_all(root);
}

// The machine's own database, where it is installed: what the terminals users name there say.
TEST(Terminfo, TheSystemsEntriesOfCommonTerminals) {
    const std::string folders = TerminfoFolders(nullptr, nullptr, nullptr);
    if (TerminfoColours("vt100", folders) == NoTerminfoEntry) GTEST_SKIP() << "no terminfo database";
    EXPECT_LT(TerminfoColours("vt100", folders), 8);
    EXPECT_EQ(TerminfoColours("xterm", folders), 8);
    EXPECT_EQ(TerminfoColours("xterm-256color", folders), 256);
    // Not every installation has this entry, so it is checked only where found.
    if (TerminfoColours("xterm-mono", folders) != NoTerminfoEntry) {
        EXPECT_LT(TerminfoColours("xterm-mono", folders), 8);
    }
}

TEST(Terminfo, ColourIsLeftOutWhereNoColorOrTheEntrySaysSo) {
    struct Case {
        const char* noColor;
        // A missing entry leaves colour on, since nothing is known against it; an entry with no
        // colours, or only 2, turns it off.
        int terminfoColours;
        bool colour;
    } cases[] = {
        {nullptr, 8, true},   {nullptr, 256, true},  {nullptr, NoTerminfoEntry, true}, {"", 8, true},
        {"1", 256, false},    {"0", 256, false},     {nullptr, 2, false},              {nullptr, NoColoursCapability, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.noColor != nullptr ? c.noColor : "(unset)") + " " + std::to_string(c.terminfoColours));
        EXPECT_EQ(ColourWanted(c.noColor, c.terminfoColours), c.colour);
    }
    EXPECT_FALSE(MarksAsked(nullptr));
    EXPECT_FALSE(MarksAsked(""));
    // Here "0" means no, whereas a NO_COLOR of "0" still turns colour off, as any text but the
    // empty one does.
    EXPECT_FALSE(MarksAsked("0"));
    EXPECT_TRUE(MarksAsked("1"));
    EXPECT_TRUE(MarksAsked("yes"));
}
}  // namespace
