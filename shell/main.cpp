#include <unistd.h>

#include <cstdlib>
#include <string>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/passphrase_prompt.h"
#include "console/console.h"
#include "console/graphics_terminal.h"
#include "console/terminal_device.h"
#include "console/terminal_profile.h"
#include "core/store.h"
#include "core/system_clock.h"
#include "records/age_file.h"
#include "records/change_history.h"
#include "shell/program.h"

int main(int argc, char** argv) {
    // A command asks an encrypted file's passphrase on the terminal (never through its
    // standard input); the program, once it starts, on its message rows.
    SetPassphrasePrompt(AskPassphraseOnTerminal);
    // The clock is read here and nowhere else: every day of the run is this one, so a
    // session that runs past midnight keeps its records in one window.
    const Moment now = ReadMoment();
    Data.WindowDay = now.local;
    SetChangeMoment(now);  // what the program's saves keep for undo is stamped with it
    // The options are answered before the terminal is touched.
    CommandLine line = ParseCommandLine(argc, argv);
    if (int exitCode = 0; AnswerWithoutScreen(line, argc, argv, now, exitCode)) return exitCode;
    // The screen is drawn on a terminal only: in a file or a pipe its escape sequences
    // would be all that arrives.
    if (isatty(STDOUT_FILENO) != 1) {
        TellError("", "the screen is shown in a terminal, and standard output is none; the commands of lunavue --help "
                      "need none");
        return 2;
    }
    // Every screen is drawn by cursor moves: where TERM says the terminal takes none, they
    // would come out as the characters of the sequences.
    if (const char* term = std::getenv("TERM"); !TerminalPlacesCursor(term)) {
        const std::string which =
            term == nullptr || *term == '\0' ? "(TERM is not set)" : "(TERM=" + std::string(term) + ")";
        TellError("", "this terminal " + which +
                          " cannot place the cursor; the screens need one such as xterm. The commands (lunavue help) "
                          "work anywhere.");
        return 2;
    }
    // Static, so that its destructor runs inside std::exit, by which EndProgram and any
    // other way out leave: the signal handlers and the terminal are then put back.
    static TerminalDevice terminal;
    InstallConsoleDevice(&terminal);
    InstallGraphicsTerminal(&terminal);
    EndProgram(RunLunavue(line.name));
}
