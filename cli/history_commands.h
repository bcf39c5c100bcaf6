#pragma once
#include <string>

#include "cli/commands.h"
#include "records/change_history.h"

// lunavue undo NAME and lunavue log NAME: a data file's kept changes taken back one at a
// time, and listed.
extern const CommandHelp UndoHelp;
extern const CommandHelp LogHelp;
int RunUndoCommand(const CommandEntry& command, const Arguments& arguments, const Moment& now);
int RunLogCommand(const CommandEntry& command, const Arguments& arguments, const Moment& now);

// A kept change as log prints it: "Thu 14 Jan 2027 07:31  add: Thursday 14 January 2027:
// temperature 36.55 °C recorded".
std::string ChangeLine(const KeptChange& change);
