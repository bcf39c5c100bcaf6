#pragma once
#include <initializer_list>
#include <string>
#include <string_view>

#include "records/record_file.h"

// The commands of `lunavue COMMAND ...`. Each runs without the screen: it reads and
// writes files and standard output, tells what went wrong on standard error, and
// returns the exit code (0 done, 1 failed, 2 a usage error).
struct CommandEntry {
    const char* name;
    const char* synopsis;  // one line for the usage text, after "lunavue "
    int (*run)(int argc, const char* const* argv);  // the arguments after the command's name
};

// The known commands; nullptr for any other name.
const CommandEntry* FindCommand(std::string_view name);
// Calls visit(entry) for each command, in the order of the usage text.
void ForEachCommand(void (*visit)(const CommandEntry& entry, void* context), void* context);

// Shared by the commands.

// An argument that reads as an option rather than a name ("-" alone is a name:
// standard input or output).
inline bool IsOption(std::string_view argument) { return argument.size() > 1 && argument[0] == '-'; }
// A count written as plain digits, at most mostDigits of them: "3", "03"; not "+3", "3d"
// or "". False for anything else.
inline bool ParseCount(std::string_view text, int mostDigits, int& value) {
    if (text.empty() || static_cast<int>(text.size()) > mostDigits) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

// Text from outside (a name, a path, a field of a file) as it may go to the terminal:
// its control characters escaped (core/text_controls.h), for the locale's character set.
std::string Printable(std::string_view text);
// One line on standard error, its control characters escaped: every failure of a command
// is told through here.
void TellError(std::string_view line);

// What a load that found nothing met, as a command tells it: "NAME: no such file (looked
// for NAME.dat and NAME.DAT, in any case)", "PATH is a folder", ...
// hint, when given, goes inside the brackets of a file that is not there.
std::string LoadProblemText(std::string_view name, const LoadResult& result, std::string_view hint = {});
// A lock a change could not take, as a command tells it.
std::string LockProblemText(std::string_view name, int error);

// Loads the named data file as the G entry does and derives the cycle lengths. A file
// that was not loaded, or lines that were skipped, are told on standard error in the
// screen's words; false (the command fails) when nothing was loaded.
bool LoadForCommand(std::string_view name);
// The whole text to standard output, flushed; false when any of it could not be written.
bool WriteToStandardOutput(std::string_view text);
// A file a command writes replaces an earlier file of its own kind, never another one: a
// data file typed by mistake as OUT would otherwise be lost. A missing or empty file (as
// a script's temporary name gives) may be written, and one that begins with one of the
// beginnings; what is not a regular file is never read here (a pipe would lose what it
// carries), and the save itself writes into it or refuses it. Empty when path may be
// written, else why not, naming the kind.
std::string WhyNotReplace(const std::string& path, std::initializer_list<std::string_view> beginnings,
                          std::string_view kind);
// "lunavue COMMAND: problem" and the command's synopsis on standard error; returns 2.
int CommandUsageError(const CommandEntry& command, std::string_view problem);
