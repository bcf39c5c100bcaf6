#pragma once
#include "cli/commands.h"

// `lunavue show [NAME] [--date DAY | --last N]`: what is recorded on a day, or on the
// last days that hold something, one line each.
int RunShowCommand(const CommandEntry& command, const Arguments& arguments, const Moment& now);
extern const CommandHelp ShowHelp;
