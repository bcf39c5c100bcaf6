#pragma once
#include "cli/commands.h"

// lunavue export NAME FORMAT [OUT] ...: the estimates of a data file, or its records, in
// another format; each format's file does its own work.
int RunExportCommand(const CommandEntry& command, const Arguments& arguments, const Moment& now);
extern const CommandHelp ExportHelp;
