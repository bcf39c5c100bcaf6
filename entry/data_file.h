#pragma once
#include <string>
#include <string_view>

#include "records/record_file.h"

// The data file as the screens use it: the load and the save of records/record_file,
// with their outcome told on rows 24 and 25. A name typed on a screen is in code page
// 437, as the screens hold it; the file system gets it in the locale's character set.

// Writes the records to the named file by the safe save. When the file cannot be
// written, or the locale's character set cannot spell its name, the user is told why on
// rows 24 and 25 and false is returned; the old file and the records in memory are then
// unchanged. A file that changed on disk since this session loaded or saved it is
// overwritten only after a Y to the question on rows 24 and 25; N returns false with the
// file untouched and the advice on row 25. An empty name, or the very name the records
// were loaded by, saves to the file that load read, where it found it
// (deeper/cyclesfile.DAT), by the same checks; an empty name with no file loaded saves
// nothing and gives false.
bool SaveDataFile(std::string_view name);

// Empties the store and reads the named file; the outcome stands on row 24 for five
// seconds. A name the locale cannot spell is a file that cannot be found. A file that
// gave records is remembered as the one a save with an empty name writes.
void LoadDataFile(std::string_view name);
// The same for a name already in the file system's spelling, as the command line gives it.
void LoadDataFileNamed(std::string_view fileSystemName);

// From now on the passphrase of an encrypted data file is asked on rows 24 and 25, with
// nothing of it shown: "Passphrase:", Enter opens the file, Escape leaves it. Until then
// a load has no way to ask, and a passphrase file is not opened.
void AskPassphrasesOnScreen();
