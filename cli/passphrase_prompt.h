#pragma once
#include <string_view>

#include "records/age_secret.h"

// The passphrase of an encrypted data file, asked on the controlling terminal (/dev/tty)
// with echo off, so that standard input and output stay the command's. twice: typed
// again, and both must agree. False when there is no terminal, when the two differ, or
// for an empty line or Ctrl-C; the terminal is left as it was.
bool AskPassphraseOnTerminal(std::string_view name, bool twice, SecretBytes& passphrase);

// From here on no passphrase is asked: for a command whose answer must come at once
// (a shell prompt's status line), or that was told --no-prompt.
void ForbidPassphrasePrompt();
