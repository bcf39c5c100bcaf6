#pragma once
#include <cstdio>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/arguments.h"
#include "core/clock.h"
#include "records/change_history.h"
#include "records/record_file.h"

// The commands of `lunavue COMMAND ...`. Each runs without the screen: it reads and
// writes files and standard output, tells what went wrong on standard error, and
// returns the exit code (0 done, 1 failed, 2 a usage error).

// A command's --help: its usage lines, what it does, its options' lines, and what
// follows them.
struct CommandHelp {
    const char* usage;  // nullptr: "Usage: lunavue SYNOPSIS"
    const char* about;  // from the blank line after the usage to the options
    const char* end;    // after the options
};

struct CommandEntry {
    const char* name;
    const char* synopsis;  // one line for the usage text, after "lunavue "
    std::span<const OptionSpec> options;
    const CommandHelp* help;
    // The arguments after the command's name, understood: --help is answered before.
    int (*run)(const CommandEntry& command, const Arguments& arguments, const Moment& now);
    // Where NAME, the data file, stands among the command's names (0 first, -1 for a
    // command without one): when only the names before it are given, the data file that
    // LUNAVUE_FILE names takes its place.
    int dataNameAt;
};

// The environment variable that names the data file of a command or of the program
// started without NAME, as a name or a path.
constexpr const char* DefaultFileVariable = "LUNAVUE_FILE";
// Its value; empty when it is not set or set to nothing.
std::string_view DefaultDataName();
// The usage error of a command whose NAME is missing, and LUNAVUE_FILE too.
constexpr const char* NameMissing = "the name of a data file is missing: give NAME or set LUNAVUE_FILE";

// The known commands; nullptr for any other name.
const CommandEntry* FindCommand(std::string_view name);
// Calls visit(entry) for each command, in the order of the usage text.
void ForEachCommand(void (*visit)(const CommandEntry& entry, void* context), void* context);
// The options of the program itself (lunavue --help, --version, --sample NAME).
std::span<const OptionSpec> ProgramOptions();

// Reads the arguments after the command's name against its options and runs it at the
// moment now, for its local day (which becomes the store's WindowDay): an unknown option
// or a missing value is told in one line (exit 2), --help prints the command's help.
int RunCommand(const CommandEntry& command, int argc, const char* const* argv, const Moment& now);
// The same by the command's name, which must be in the table.
int RunCommand(std::string_view name, int argc, const char* const* argv, const Moment& now);
bool PrintCommandHelp(const CommandEntry& command, std::FILE* to);

// Shared by the commands.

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
// True when the locale's character set, and so the terminal's, is UTF-8.
bool Utf8Output();
// The degree sign and the plus-minus sign as a character set spells them for the
// commands' output: the screens' own glyph of the degree sign ("°", or "o" where the set
// has none), and "±" where the set has it, else "+-" as the results table writes it.
class LocaleCharset;
std::string_view DegreeSignIn(const LocaleCharset& charset);
std::string_view PlusMinusSignIn(const LocaleCharset& charset);
// The same in the locale's character set, the one Utf8Output() looks at.
std::string_view DegreeSign();
std::string_view PlusMinusSign();
// "lunavue COMMAND: problem" on standard error, or "lunavue: problem" for an empty
// command (the program's own options), its control characters escaped: every failure
// is told through here.
void TellError(std::string_view command, std::string_view problem);

// What a load that found nothing met, as a command tells it: "NAME: no such file (looked
// for NAME.dat and NAME.DAT, in any case)", "PATH is a folder", ...
// hint, when given, goes inside the brackets of a file that is not there.
std::string LoadProblemText(std::string_view name, const LoadResult& result, std::string_view hint = {});
// A lock a change could not take, as a command tells it.
std::string LockProblemText(std::string_view name, int error);

// Loads the named data file as the G entry does and derives the cycle lengths. A file
// that was not loaded, or lines that were skipped, are told on standard error in the
// screen's words, by the command; false (the command fails) when nothing was loaded.
bool LoadForCommand(std::string_view command, std::string_view name, LoadStatus* outcome = nullptr);
// After a load of a name that two spellings answer (cycles.dat and cycles.DAT), the one
// not read, told on standard error: two files hold two histories without a word else.
void TellOtherSpelling(std::string_view command, std::string_view name, const LoadResult& loaded);
// Names, on standard error, the lines of NAME that a load could not place and a save
// keeps: each with its number, its text and why; the first few, then how many more.
void TellKeptLines(std::string_view command, std::string_view name, const std::vector<LineNote>& notes);

// Flushes the stream; false when any of what was written to it could not be.
bool Flushed(std::FILE* to);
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
// The one data file NAME a command takes: false, with the usage error told and its exit
// code in usageCode, for none, an empty one or two.
bool TakeOneName(const CommandEntry& command, const Arguments& arguments, std::string_view& name, int& usageCode);
// The one line of an option not understood: "lunavue COMMAND: problem; try 'lunavue
// COMMAND --help'" (the program's own without a command); returns 2.
int OptionError(std::string_view command, std::string_view problem);
