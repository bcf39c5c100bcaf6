#pragma once
#include <string>

#include "records/record_file.h"

// The words a load's outcome is told in, on the screen and by the commands alike:
// "File has been retrieved successfully.", "File cannot be found.", ...
std::string LoadOutcomeText(const LoadResult& result);
