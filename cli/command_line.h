#pragma once
#include <cstdio>
#include <string>
#include <string_view>

// What the command line asks for. Nothing here touches the terminal.
enum class Command { Run, Help, Version, Sample, UsageError, Subcommand };

struct CommandLine {
    Command command = Command::Run;
    std::string_view name;  // the data file to load (Run) or to write (Sample); for
                            // UsageError the argument that was wrong, if one was
    std::string problem;    // what was wrong, for UsageError
    bool optionFault = false;  // for UsageError: an option not understood, told in one line
    int firstArgument = 0;     // for Subcommand: where the command's own arguments begin
};

CommandLine ParseCommandLine(int argc, const char* const* argv);
// Tells a UsageError on standard error; returns its exit code.
int TellUsageError(const CommandLine& line);

// The short usage; false when it could not be written.
bool PrintUsage(std::FILE* to);
bool PrintVersion(std::FILE* to);

// Runs a Subcommand; returns its exit code.
int RunSubcommand(const CommandLine& line, int argc, const char* const* argv);

// Answers what needs no screen (the options, a usage error, the commands) and gives its
// exit code; false for Command::Run, which the program itself answers on the terminal.
bool AnswerWithoutScreen(const CommandLine& line, int argc, const char* const* argv, int& exitCode);

// Writes the sample records to NAME (.DAT added without a full stop), never over an
// existing file; tells the outcome on standard output or standard error and returns the
// exit code.
int RunSampleCommand(std::string_view name);
