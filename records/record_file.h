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
SaveResult SaveRecordsFile(std::string_view name, SaveMode mode = SaveMode::Replace);

// Writes text to the file at path, exactly as named, by the same safe save.
SaveResult SaveTextFile(std::string_view path, std::string_view text, SaveMode mode = SaveMode::Replace);

// Reads a whole regular file into text; 0, or the errno of the failure (EFBIG for a file
// longer than limit). text is empty after a failure.
int ReadTextFile(std::string_view path, std::string& text, size_t limit);

// True when the file a save of this name would write exists.
bool DataFileExists(std::string_view name);

// The file's text for the records in memory, written to an open file. False when a
// write fails, with errno telling why.
bool WriteRecords(int fd);

// The file a load of this name reads; false when there is none. The path found always
// holds a full stop, so no extension is added to it: a load or a save of that path reads
// or writes that very file, whichever spelling of the name led to it.
bool FindDataFile(std::string_view name, char (&path)[PathCapacity]);
