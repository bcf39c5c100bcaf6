#pragma once
#include <string_view>

// Records in and out of the CSV of the cycle tracker drip.

// Writes the records of the data file NAME as CSV to OUT (never over an existing file),
// or to standard output when out is nullptr. Returns the exit code.
int ExportCsv(std::string_view name, const char* out);

// lunavue import FILE.csv NAME [--type COLUMN[=DESCRIPTION]]... [--force]
int RunImportCommand(int argc, const char* const* argv);
