#pragma once
#include <string>

#include "records/record_file.h"

// The words a load's outcome is told in, on the screen and by the commands alike:
// "File has been retrieved successfully.", "File cannot be found.", ...
std::string LoadOutcomeText(const LoadResult& result);

// True for the outcomes of an encrypted file that could not be opened, whose words name
// the file themselves: "cannot decrypt NAME: ...", "NAME is damaged".
bool IsSealProblem(LoadStatus status);
