#pragma once
#include <string>
#include <string_view>

#include "records/known_files.h"
#include "records/record_file.h"

// The safe save's steps that the load and the save of records share with it.

// Writes all of text to the file; false with errno set when a write fails.
bool WriteAll(int fd, std::string_view text);

// result, marked as failed with error and problem.
SaveResult Failure(SaveResult result, int error, SaveProblem problem = SaveProblem::System);

// A name too long for a path, as far as it can be shown.
SaveResult NameTooLong(std::string_view name);

// What a save keeps of the file it replaces (records/change_history.h). Keep is called
// under the folder's lock, once the save is sure to go on, just before the file is
// replaced: with the file's path and whether there is one. Empty lets the save go on;
// otherwise it stops with those words, nothing replaced. Abandon follows when the save
// failed after all, so that nothing is kept of a change that was never made.
class ReplacedKeeper {
public:
    virtual ~ReplacedKeeper() = default;
    virtual std::string Keep(const char* target, bool exists) = 0;
    virtual void Abandon() = 0;
};

// The safe save of text to target (a path with no link left to follow), under the lock
// of its folder. streams: a pipe or a character device there is written into.
// written: the file as it stands after the save.
SaveResult SaveBytes(SaveResult result, const char* target, std::string_view text, SaveMode mode, bool streams,
                     Identity& written, ReplacedKeeper* keeper = nullptr);
