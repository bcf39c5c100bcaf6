#pragma once
#include <cstdio>
#include <string_view>

#include "cli/commands.h"

// lunavue export NAME --ics [OUT] [--history] [--remind DAYS]: the estimates as an
// iCalendar file, to OUT by the safe save or to standard output. argv holds what follows
// --ics.
int RunIcsExport(const CommandEntry& command, std::string_view name, int argc, const char* const* argv);

// Its lines of `lunavue export --help`.
void PrintIcsExportHelp(std::FILE* to);
