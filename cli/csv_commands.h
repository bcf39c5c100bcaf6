#pragma once
#include "cli/commands.h"

// Records in and out of the CSV of the cycle tracker drip.

// lunavue export NAME --csv [OUT]: writes the records of the data file NAME as CSV to
// OUT (never over an existing file), or to standard output without OUT or for -. The
// arguments are the export's, NAME first among its names.
int RunCsvExport(const CommandEntry& command, const Arguments& arguments, const Moment& now);

// lunavue import FILE.csv NAME [--type COLUMN[=DESCRIPTION]]... [--force]
int RunImportCommand(const CommandEntry& command, const Arguments& arguments, const Moment& now);
extern const CommandHelp ImportHelp;
