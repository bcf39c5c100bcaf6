#pragma once
#include <string_view>

// G: asks for a file name on row 22 until one is typed, then loads it and derives the
// cycle lengths; the outcome stands on row 24.
void GetDataFromDisk();
// The same for a name known beforehand, shown at the prompt as if it had been typed. The
// name is loaded whole: a path may be longer than the prompt's field. It comes from the
// command line, in the file system's spelling, and goes to the file system as it is.
void GetNamedFile(std::string_view name);
