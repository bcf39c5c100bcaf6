#pragma once
#include <cerrno>
#include <string>
#include <string_view>

#include "records/file_path.h"

// Where a data file's name leads: the extension a name without a full stop is given,
// the spellings a load looks for, and the links a save follows.

constexpr std::string_view SaveExtension = ".DAT";
constexpr std::string_view LoadExtension = ".dat";

// The name as typed, with the extension added when the file's own name (after the last
// slash) has no full stop; the folders before it may have any.
bool MakePath(std::string_view name, std::string_view extension, char (&path)[PathCapacity]);

// The file a save of this name writes: the name as typed when its own name has a full
// stop; otherwise the file a load of the name reads, when there is one (cycles.dat, or
// another spelling of it), so that a save never starts a second file beside the one
// that holds her records; otherwise NAME.DAT.
bool SavePath(std::string_view name, char (&path)[PathCapacity]);

// Where a load of a name without a full stop finds more than one spelling of it
// (cycles.dat and cycles.DAT side by side): the other one, beside the path it opened;
// empty when there is none. The two hold two histories, and only one of them is read.
std::string OtherSpelling(std::string_view name, const char* opened);
// What follows the other spelling's name where it is told.
constexpr std::string_view OtherSpellingWords = " is here too and was not read; keep one of the two files";

// The history of a data file's changes lies beside it as .LEAF.lunavue-history
// (records/change_history.h): hidden, and no name a user gives a file. A load of any
// name never opens one, in any case, and no records are saved under one.
constexpr std::string_view HistoryMark = ".lunavue-history";
bool IsHistoryName(const char* path);
// The history's path for the data file target (a path with no link left to follow).
bool HistoryPathOf(const char* target, char (&path)[PathCapacity]);

// Opens a regular file for reading; -1 for anything else (a folder, a device, a pipe
// would only hang or fail later), with errno ENOENT, EISDIR, EACCES or NotARegularFile.
int OpenRegularFile(const char* path);

// What a load looked for and what it met on the way, for a load that found nothing.
struct LookedFor {
    std::string tried;
    int error = ENOENT;  // the first thing other than nothing at all that stood there
    std::string path;    // where it stood

    void Met(const char* at) {
        if (!tried.empty()) tried += " and ";
        tried += at;
        if (errno != ENOENT && error == ENOENT) {
            error = errno;
            path = at;
        }
    }
};

// Opens the file a load of this name reads; opened tells which path that was.
int OpenDataFile(std::string_view name, char (&opened)[PathCapacity], LookedFor* looked = nullptr);

// Follows a chain of symbolic links from path to the name it ends at, which need not
// exist: a save writes the file a link leads to and leaves the link alone. Returns 0, or
// the errno that stops the save (a loop, a link too long to follow).
int FollowLinks(const char* path, char (&target)[PathCapacity]);
