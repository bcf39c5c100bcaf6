#pragma once
#include <cstdio>
#include <string_view>

#include "cli/commands.h"

// lunavue export NAME --ics [OUT] [--history] [--remind DAYS]: the estimates as an
// iCalendar file, to OUT by the safe save or to standard output. The arguments are the
// export's, NAME first among its names.
int RunIcsExport(const CommandEntry& command, const Arguments& arguments, const Moment& now);
