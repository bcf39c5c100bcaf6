#include <cstdio>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "console/console.h"
#include "console/graphics_terminal.h"
#include "console/terminal_device.h"
#include "shell/program.h"

int main(int argc, char** argv) {
    // The options are answered before the terminal is touched.
    CommandLine line = ParseCommandLine(argc, argv);
    switch (line.command) {
        case Command::Help:
            return PrintUsage(stdout) ? 0 : 1;
        case Command::Version:
            return PrintVersion(stdout) ? 0 : 1;
        case Command::UsageError:
            return TellUsageError(line);
        case Command::Sample:
            return RunSampleCommand(line.name);
        case Command::Subcommand:
            return RunSubcommand(line, argc, argv);
        case Command::Run:
            break;
    }
    // Static, so that its destructor runs inside std::exit, by which EndProgram and any
    // other way out leave: the signal handlers and the terminal are then put back.
    static TerminalDevice terminal;
    InstallConsoleDevice(&terminal);
    InstallGraphicsTerminal(&terminal);
    EndProgram(RunLunavue(line.name));
}
