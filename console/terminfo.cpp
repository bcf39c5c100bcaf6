#include "console/terminfo.h"

#include <cstdint>
#include <fstream>
#include <iterator>

namespace {
// The header's six numbers: the magic, then the sizes of the names, the booleans, the
// numbers, the string offsets and the string table.
constexpr int HeaderBytes = 12;
constexpr int LegacyMagic = 0432;    // numbers of 16 bits
constexpr int ExtendedMagic = 01036;  // numbers of 32 bits (ncurses 6.1 and later)
// The place of `colors` among the numbers, fixed by the terminfo order since System V.
constexpr int ColoursIndex = 13;
// No real entry comes near this; a larger file is taken for something else.
constexpr std::streamsize LargestEntry = 1 << 16;

int Short(std::string_view bytes, size_t at) {
    int value = static_cast<std::uint8_t>(bytes[at]) | static_cast<std::uint8_t>(bytes[at + 1]) << 8;
    return value >= 0x8000 ? value - 0x10000 : value;
}

long Long(std::string_view bytes, size_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<std::uint8_t>(bytes[at + static_cast<size_t>(i)]);
    return static_cast<std::int32_t>(value);
}

bool ReadEntry(const std::string& path, std::string& entry) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    entry.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return !file.bad() && static_cast<std::streamsize>(entry.size()) <= LargestEntry;
}

const char SystemFolders[] = "/etc/terminfo:/lib/terminfo:/usr/share/terminfo";
}  // namespace

int ColoursInEntry(std::string_view entry) {
    if (entry.size() < HeaderBytes) return NoTerminfoEntry;
    const int magic = Short(entry, 0);
    if (magic != LegacyMagic && magic != ExtendedMagic) return NoTerminfoEntry;
    const int names = Short(entry, 2), booleans = Short(entry, 4), numbers = Short(entry, 6);
    if (names < 0 || booleans < 0 || numbers < 0) return NoTerminfoEntry;
    const size_t width = magic == LegacyMagic ? 2 : 4;
    // The numbers start on an even byte: a pad byte follows an odd names-and-booleans part.
    size_t start = HeaderBytes + static_cast<size_t>(names) + static_cast<size_t>(booleans);
    start += start % 2;
    if (numbers <= ColoursIndex) return NoColoursCapability;
    const size_t at = start + ColoursIndex * width;
    if (at + width > entry.size()) return NoTerminfoEntry;
    const long colours = width == 2 ? Short(entry, at) : Long(entry, at);
    // -1 absent, -2 cancelled: either way the terminal has no colours.
    return colours < 0 ? NoColoursCapability : static_cast<int>(colours);
}

std::string TerminfoFolders(const char* terminfo, const char* home, const char* terminfoDirs) {
    std::string folders;
    auto add = [&](const std::string& folder) {
        if (folder.empty()) return;
        if (!folders.empty()) folders += ':';
        folders += folder;
    };
    if (terminfo != nullptr) add(terminfo);
    if (home != nullptr && *home != '\0') add(std::string(home) + "/.terminfo");
    if (terminfoDirs != nullptr && *terminfoDirs != '\0') {
        std::string_view rest = terminfoDirs;
        for (;;) {
            size_t colon = rest.find(':');
            std::string_view folder = rest.substr(0, colon);
            add(folder.empty() ? std::string(SystemFolders) : std::string(folder));
            if (colon == std::string_view::npos) break;
            rest.remove_prefix(colon + 1);
        }
    } else {
        add(SystemFolders);
    }
    return folders;
}

int TerminfoColours(const char* term, const std::string& folders) {
    // A name with a slash would reach outside the database.
    if (term == nullptr || *term == '\0' || std::string_view(term).find('/') != std::string_view::npos)
        return NoTerminfoEntry;
    const char letter = term[0];
    constexpr char Hex[] = "0123456789abcdef";
    const std::string hexLetter{Hex[(static_cast<unsigned char>(letter) >> 4) & 15], Hex[letter & 15]};
    std::string_view rest = folders;
    std::string entry;
    for (;;) {
        size_t colon = rest.find(':');
        const std::string folder(rest.substr(0, colon));
        if (!folder.empty())
            for (const std::string& sub : {std::string(1, letter), hexLetter})
                if (ReadEntry(folder + "/" + sub + "/" + term, entry)) return ColoursInEntry(entry);
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    return NoTerminfoEntry;
}
