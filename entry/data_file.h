#pragma once
#include <string_view>

// Writes the records to the named file (".DAT" added to a name without a full stop).
// The old file of that name is replaced only once the new one is complete on disk:
// the records go to a temporary file beside it, which is flushed and renamed over it.
// When the file cannot be written, the user is told why on rows 24 and 25 and false is
// returned; the old file and the records in memory are then unchanged.
bool SaveDataFile(std::string_view name);

// Empties the store and reads the named file (".dat" added to a name without a full
// stop; the ".DAT" a save gives is found as well). Lines whose date or value cannot be
// stored are skipped and counted; a file that is not a data file at all leaves the
// store empty. The outcome stands on row 24 for five seconds.
void LoadDataFile(std::string_view name);

// The file's text for the records in memory, written to an open file. False when a
// write fails, with errno telling why.
bool WriteRecords(int fd);
