#pragma once
#include "cli/commands.h"

// lunavue encrypt NAME and lunavue decrypt NAME: a data file made encrypted in the age
// format, or plain again, where it stands.
extern const CommandHelp EncryptHelp;
extern const CommandHelp DecryptHelp;
int RunEncryptCommand(const CommandEntry& command, const Arguments& arguments, const Moment& now);
int RunDecryptCommand(const CommandEntry& command, const Arguments& arguments, const Moment& now);
