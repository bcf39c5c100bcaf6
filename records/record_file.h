#pragma once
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

// The same safe save for any text, to exactly the path given (no extension added): what
// the commands write for other programs gets the care the records get.
SaveResult SaveFileText(std::string_view path, std::string_view text, SaveMode mode = SaveMode::Replace);

// True when the file a save of this name would write exists.
bool DataFileExists(std::string_view name);

// The file's text for the records in memory, written to an open file. False when a
// write fails, with errno telling why.
bool WriteRecords(int fd);
