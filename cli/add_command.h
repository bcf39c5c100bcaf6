#pragma once
#include "cli/commands.h"

// lunavue add NAME [--date YYYY-MM-DD] [--create] [--force] CHANGE: one change to one day of a
// data file, by the rules of the calendar's passes, saved by the safe save; then the
// next start the calendar method expects. CHANGE is one of --temp VALUE, --start,
// --no-start, --type N, --no-type.
int RunAddCommand(const CommandEntry& command, const Arguments& arguments, const Moment& now);
extern const CommandHelp AddHelp;
