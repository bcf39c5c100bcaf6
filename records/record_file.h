#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// Data files on disk: where a name leads, the load, and the safe save. No messages: the
// caller tells the user what happened.

constexpr int PathCapacity = 4096;

enum class LoadStatus { Loaded, LinesSkipped, NotFound, NotDataFile, ReadFailed };

struct LoadResult {
    LoadStatus outcome = LoadStatus::Loaded;
    long skipped = 0;
};

// Empties the store and reads the named file (".dat" added to a name without a full
// stop; the ".DAT" a save gives is found as well, and where upper and lower case differ
// any spelling of the name). A file that is not a data file, or cannot be read, leaves
// the store empty.
LoadResult LoadRecordsFile(std::string_view name);

enum class SaveMode { Replace, NewFileOnly };

struct SaveResult {
    bool saved = false;
    int error = 0;              // errno of the failure
    char path[PathCapacity] = "";  // the file written, or the name as far as it can be shown
};

// Writes the records to the named file (".DAT" added to a name without a full stop).
// The records go to a temporary file beside it, readable by the owner only, which is
// flushed to the disk and then renamed over the old file: the old file is replaced only
// once the new one is complete, and keeps its permissions; a new file is made readable
// and writable by its owner only. NewFileOnly refuses (EEXIST) where the file exists.
//
// A name that is a symbolic link saves to the file the link leads to (created when the
// link dangles), and the link stays. A file with other hard links is written in place,
// so that every name keeps showing the same records: its old bytes are first copied to
// NAME.XXXXXX~ beside it, the new ones are written, flushed and read back, and the copy
// goes only once they compare equal. Should that fail, the old bytes are written back;
// the copy stays when even that fails. Temporary files that an earlier save of the same
// file left behind (NAME.XXXXXX, ours, older than a minute, open nowhere) are removed.
SaveResult SaveRecordsFile(std::string_view name, SaveMode mode = SaveMode::Replace);

// Writes text to the file at path, exactly as named, by the same safe save.
SaveResult SaveTextFile(std::string_view path, std::string_view text, SaveMode mode = SaveMode::Replace);

// Reads a whole regular file into text; 0, or the errno of the failure (EFBIG for a file
// longer than limit). text is empty after a failure.
int ReadTextFile(std::string_view path, std::string& text, size_t limit);

// What a save of a name would find on disk, against the bytes this session last loaded
// from or saved to that file.
enum class DiskState {
    Absent,     // no file there: the save creates one
    Unchanged,  // the bytes this session last loaded or saved
    Changed,    // loaded or saved by this session, and other bytes now (or unreadable)
    NotSeen,    // there, but neither loaded nor saved by this session
};
struct DiskCheck {
    DiskState state = DiskState::Absent;
    char path[PathCapacity] = "";  // the name as a save writes it, as far as it can be shown
};
// Reads the file to compare it; writes nothing.
DiskCheck CheckBeforeSave(std::string_view name);

// True when records are in memory that differ from those this session last loaded or
// saved (a load that found nothing counts as loading no records).
bool RecordsUnsaved();
// The records in memory now stand for what was last loaded or saved: for a change that
// only derives them anew (Fahrenheit readings rewritten in Celsius), not for the user's.
void RecordsAgreeWithDisk();

// True when the file a save of this name would write exists.
bool DataFileExists(std::string_view name);

// The file's text for the records in memory, written to an open file. False when a
// write fails, with errno telling why.
bool WriteRecords(int fd);

// The file a load of this name reads; false when there is none. The path found always
// holds a full stop, so no extension is added to it: a load or a save of that path reads
// or writes that very file, whichever spelling of the name led to it.
bool FindDataFile(std::string_view name, char (&path)[PathCapacity]);
