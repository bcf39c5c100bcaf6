#pragma once
// A command run in this process as main hands it on, its standard streams caught.
#include <unistd.h>

#include <string>
#include <vector>

#include "cli/command_line.h"
#include "tests/support/caught_stream.h"
#include "tests/support/store_day.h"

struct Ran {
    int code = -1;
    std::string out;
    std::string err;
};

// The program with these arguments after its name, run at the moment now as main hands
// it on: a command, --help, --sample or a usage error.
inline Ran RunLunavue(const std::vector<std::string>& arguments, const Moment& now) {
    std::vector<const char*> argv = {"lunavue"};
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    Caught out(STDOUT_FILENO), err(STDERR_FILENO);
    Ran ran;
    CommandLine line = ParseCommandLine(static_cast<int>(argv.size()), argv.data());
    // As main answers it; the program itself (Command::Run) is left with code -1.
    AnswerWithoutScreen(line, static_cast<int>(argv.size()), argv.data(), now, ran.code);
    ran.out = out.Release();
    ran.err = err.Release();
    return ran;
}

// The same on the day the test set for the store.
inline Ran RunLunavue(const std::vector<std::string>& arguments) { return RunLunavue(arguments, StoreMoment()); }
