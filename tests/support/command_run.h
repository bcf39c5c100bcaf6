#pragma once
// A command run in this process as main hands it on, its standard streams caught.
#include <unistd.h>

#include <string>
#include <vector>

#include "cli/command_line.h"
#include "tests/support/caught_stream.h"

struct Ran {
    int code = -1;
    std::string out;
    std::string err;
};

// The program with these arguments after its name: a command, --help or --sample.
inline Ran RunLunavue(const std::vector<std::string>& arguments) {
    std::vector<const char*> argv = {"lunavue"};
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    Caught out(STDOUT_FILENO), err(STDERR_FILENO);
    Ran ran;
    CommandLine line = ParseCommandLine(static_cast<int>(argv.size()), argv.data());
    if (line.command == Command::Subcommand) {
        ran.code = RunSubcommand(line, static_cast<int>(argv.size()), argv.data());
    } else if (line.command == Command::Help) {
        ran.code = PrintUsage(stdout) ? 0 : 1;
    } else if (line.command == Command::Sample) {
        ran.code = RunSampleCommand(line.name);
    }
    ran.out = out.Release();
    ran.err = err.Release();
    return ran;
}
