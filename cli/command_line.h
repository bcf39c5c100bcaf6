#pragma once
#include <cstdio>
#include <string>
#include <string_view>

#include "core/clock.h"

// What the command line asks for. Nothing here touches the terminal.
// Help: the usage, or with name the help of that command (lunavue help COMMAND).
enum class Command { Run, Help, Version, Sample, UsageError, Subcommand };

struct CommandLine {
    Command command = Command::Run;
    std::string_view name;  // the data file to load (Run) or to write (Sample); for
                            // UsageError the argument that was wrong, if one was
    std::string problem;    // what was wrong, for UsageError
    bool optionFault = false;  // for UsageError: an option not understood, told in one line
    int firstArgument = 0;     // for Subcommand: where the command's own arguments begin
    // For UsageError: the command a first word that is neither a command nor a file was
    // probably meant to be (name holds the word).
    std::string_view suggestion;
};

// The command word nearest to word, by edit distance (a swap of two neighbouring letters
// counts as one edit), when it is near enough to be a slip of the keyboard: one edit for
// the short words, two for the others. Empty when none is.
std::string_view NearestCommand(std::string_view word);

CommandLine ParseCommandLine(int argc, const char* const* argv);
// Tells a UsageError on standard error; returns its exit code.
int TellUsageError(const CommandLine& line);

// The short usage; false when it could not be written.
bool PrintUsage(std::FILE* to);
bool PrintVersion(std::FILE* to);

// Runs a Subcommand at the moment now; returns its exit code.
int RunSubcommand(const CommandLine& line, int argc, const char* const* argv, const Moment& now);

// Answers what needs no screen (the options, a usage error, the commands) and gives its
// exit code; false for Command::Run, which the program itself answers on the terminal.
// now is the moment main read once: the day the commands and the sample are for.
bool AnswerWithoutScreen(const CommandLine& line, int argc, const char* const* argv, const Moment& now, int& exitCode);

// Writes the sample records to NAME (.DAT added without a full stop), never over an
// existing file; tells the outcome on standard output or standard error and returns the
// exit code.
// The records end on the store's WindowDay.
int RunSampleCommand(std::string_view name);
