/*
 * Turns the program's arguments into one CommandLine and answers the requests that need no screen.
 * ParseCommandLine tries the first word as a command, then as help, then as a slip for a command,
 * and only after that reads options and a name, so the earlier reading wins. Faults are not
 * printed while parsing but carried in the result as a UsageError. AnswerWithoutScreen then acts
 * on the result and sets the exit code; for a plain run it returns false, and the caller goes on.
 */
#include "cli/command_line.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "cli/commands.h"
#include "core/edit_distance.h"
#include "core/store.h"
#include "records/record_file.h"
#include "records/sample_records.h"

namespace {
// PrintUsage prints the options' help directly after this, so the text ends inside the table that
// NAME begins, without a blank line.
constexpr const char* Usage =
    "Usage: lunavue [NAME]\n"
    "       lunavue --sample NAME\n"
    "       lunavue --help | --version | help [COMMAND]\n"
    "\n"
    "Lunavue records menstrual cycles on a calendar in the terminal: the first\n"
    "day of each cycle, the morning's temperature and five day types of your\n"
    "own. It estimates the coming cycle by the calendar method and by the\n"
    "temperature method. The estimates are not a method of contraception and\n"
    "not medical advice.\n"
    "\n"
    "  NAME           start as usual, then load the data file NAME (.dat is\n"
    "                 added where the file's own name has no full stop), as\n"
    "                 G does; without NAME, the file LUNAVUE_FILE names, if set\n";

// After the commands, when there are any.
constexpr const char* UsageEnd =
    "\n"
    "Data files are plain text in the current folder or the folder a name\n"
    "gives, readable by their owner only; lunavue encrypt keeps one encrypted\n"
    "in the age format instead. The text pages are read from the\n"
    "current folder, else from " LUNAVUE_PAGES_FROM_BIN " beside the program.\n"
    "The manual: man lunavue\n";

// The word that asks for the usage or a command's help, as a command would.
constexpr std::string_view HelpWord = "help";

// The offending word travels in name, which TellUsageError puts after the problem. It is a view,
// so the text behind it must last until the message is told.
CommandLine Problem(std::string problem, std::string_view argument = {}) {
    CommandLine line;
    line.command = Command::UsageError;
    line.name = argument;
    line.problem = std::move(problem);
    return line;
}

// The command nearest to a word so far.
struct Nearest {
    std::string_view word;
    std::string_view name;
    // Larger than any real distance, so the first name within reach is taken.
    size_t distance = SIZE_MAX;
};

// Replaces the best name only when this one is strictly nearer, so among equals the one considered
// first stays.
void Consider(std::string_view name, Nearest& best) {
    // Short names allow one edit, since two would turn much of the word into something else:
    // "halp" is one edit from "help" and counts. A name of five letters or more, such as "chart",
    // allows two.
    const size_t allowed = name.size() <= 4 ? 1 : 2;
    // Every edit changes the length by one at most: words that differ more in length
    // are no slip for this name.
    const size_t apart = best.word.size() > name.size() ? best.word.size() - name.size() : name.size() - best.word.size();
    // "charting" is three letters longer than "chart", so it is dropped without computing a
    // distance.
    if (apart > allowed) return;
    const size_t distance = EditDistance(best.word, name);
    if (distance <= allowed && distance < best.distance) {
        best.distance = distance;
        best.name = name;
    }
}

// A name that a load or a look at the disk finds: the program starts with it, however
// much it looks like a command.
bool NamesAFile(std::string_view name) {
    struct stat status {};
    char found[PathCapacity];
    // stat succeeds for a folder too, so whatever bears this exact name counts as a file. The copy
    // into a string supplies the terminating zero that a view does not promise. The path put into
    // found is not used; only the answer matters.
    return stat(std::string(name).c_str(), &status) == 0 || FindDataFile(name, found);
}

// A word that is no command and no file but a slip for a command; false otherwise.
bool MistypedCommand(std::string_view word, CommandLine& line) {
    // A word that long is a name, and one with a folder or an extension certainly is.
    constexpr size_t LongestSlip = 16;
    if (word.empty() || word.size() > LongestSlip || word.find_first_of("/.") != std::string_view::npos) return false;
    std::string_view nearest = NearestCommand(word);
    // The disk is looked at last, and only for words near a command. If a file called "chrt"
    // exists, the word is taken as its name and not as a slip for "chart".
    if (nearest.empty() || NamesAFile(word)) return false;
    // This replaces the whole of line, so the suggestion has to be set afterwards.
    line = Problem("unknown command", word);
    line.suggestion = nearest;
    return true;
}
}  // namespace

// Gives an empty view when no name is near enough. The help word is considered separately and
// last, so a command at the same distance is preferred to it.
std::string_view NearestCommand(std::string_view word) {
    Nearest nearest{word, {}, SIZE_MAX};
    ForEachCommand([](const CommandEntry& entry, void* context) { Consider(entry.name, *static_cast<Nearest*>(context)); },
                   &nearest);
    Consider(HelpWord, nearest);
    return nearest.name;
}

CommandLine ParseCommandLine(int argc, const char* const* argv) {
    CommandLine line;
    // A command's name first: the rest belongs to the command. A data file of the same
    // name is still reached as ./NAME or NAME.dat.
    if (argc >= 2 && FindCommand(argv[1]) != nullptr) {
        line.command = Command::Subcommand;
        line.name = argv[1];
        // The index in argv of the first word after the command, from which RunSubcommand passes
        // the rest on.
        line.firstArgument = 2;
        return line;
    }
    if (argc >= 2 && argv[1] == HelpWord) {
        line.command = Command::Help;
        if (argc > 3) return Problem("help takes one command at most; this is one more:", argv[3]);
        // "help help", "help --help" and "help -h" leave the name empty, which later prints the
        // whole usage.
        if (argc == 3 && std::string_view(argv[2]) != "--help" && std::string_view(argv[2]) != "-h" &&
            std::string_view(argv[2]) != HelpWord) {
            if (FindCommand(argv[2]) == nullptr) return Problem("help: no such command:", argv[2]);
            line.name = argv[2];
        }
        return line;
    }
    // Words that look like options are kept out, so a mistyped one is reported by ParseArguments
    // instead. line is changed only when this succeeds.
    if (argc >= 2 && !IsOption(argv[1]) && MistypedCommand(argv[1], line)) return line;
    Arguments arguments;
    std::string fault = ParseArguments(ProgramOptions(), argc - 1, argv + 1, arguments);
    if (!fault.empty()) {
        CommandLine problem = Problem(std::move(fault));
        problem.optionFault = true;
        return problem;
    }
    // Kept apart from the name itself, so that an empty name given on the command line differs
    // from no name at all.
    bool named = false;
    for (const Argument& argument : arguments.given) {
        if (argument.option != nullptr) {
            // Any earlier option or name rules out a further option: "--version --help" and "NAME
            // --help" are both refused.
            if (line.command != Command::Run || named) return Problem("one option at a time:", argument.text);
            if (argument.text == "--help") {
                line.command = Command::Help;
            } else if (argument.text == "--version") {
                line.command = Command::Version;
            } else {
                // Whatever is neither --help nor --version is taken as the sample option, so an
                // option added to ProgramOptions needs its own branch before this one.
                line.command = Command::Sample;
                line.name = argument.value;
                named = true;
            }
        } else {
            if (named || line.command != Command::Run)
                return Problem("one name at most; this is one more:", argument.text);
            line.name = argument.text;
            named = true;
        }
    }
    if ((line.command == Command::Sample || named) && line.name.empty()) return Problem("an empty name");
    // Looked up after the test for an empty name, so an empty default is not reported as a usage
    // error.
    if (line.command == Command::Run && !named) line.name = DefaultDataName();
    return line;
}

// Tells the fault in one of three forms, depending on what the parser filled in. For a second
// option the last form joins problem and word into "one option at a time: --help"; the space is
// added only when there is a word.
int TellUsageError(const CommandLine& line) {
    if (line.optionFault) return OptionError("", line.problem);
    if (!line.suggestion.empty()) {
        TellError("", line.problem + " '" + std::string(line.name) + "'; did you mean '" + std::string(line.suggestion) +
                          "'?");
        std::fputs("try 'lunavue --help'\n", stderr);
        return 2;
    }
    // One line: the usage is a screenful, and the pointer to it is enough.
    return OptionError("", line.problem + (line.name.empty() ? "" : " ") + std::string(line.name));
}

bool PrintUsage(std::FILE* to) {
    std::fputs(Usage, to);
    for (const OptionSpec& option : ProgramOptions()) std::fputs(option.help, to);
    // Finds out first whether there is any command, so that the heading is not printed above an
    // empty list.
    bool any = false;
    ForEachCommand([](const CommandEntry&, void* context) { *static_cast<bool*>(context) = true; }, &any);
    if (any) std::fputs("\nCommands (lunavue COMMAND --help for more):\n", to);
    ForEachCommand(
        [](const CommandEntry& entry, void* context) {
            std::fprintf(static_cast<std::FILE*>(context), "  lunavue %s\n", entry.synopsis);
        },
        to);
    std::fputs(UsageEnd, to);
    // The single writes are not checked; the result for the whole text rests on this flush.
    return Flushed(to);
}

// For "lunavue chart NAME --cycle 3" argc is 5 and firstArgument 2, so the command receives three
// arguments beginning with NAME.
int RunSubcommand(const CommandLine& line, int argc, const char* const* argv, const Moment& now) {
    return RunCommand(line.name, argc - line.firstArgument, argv + line.firstArgument, now);
}

bool PrintVersion(std::FILE* to) { return std::fprintf(to, "lunavue %s\n", LUNAVUE_VERSION) > 0 && Flushed(to); }

int RunSampleCommand(std::string_view name) {
    FillSampleRecords();
    // In this mode an existing file makes the save fail with EEXIST, which the message below
    // explains.
    SaveResult result = SaveRecordsFile(name, SaveMode::NewFileOnly);
    if (!result.saved) {
        TellError("", std::string("the sample could not be written to ") + result.path + ": " +
                          SaveProblemText(result) + (result.error == EEXIST ? " (it is never overwritten)" : ""));
        return 1;
    }
    std::printf("Wrote %s: two years of sample records ending today.\n", Printable(result.path).c_str());
    std::printf("Try every screen with: lunavue %s\n", Printable(name).c_str());
    return Flushed(stdout) ? 0 : 1;
}

// Returns true when the request is finished and exitCode set; on false exitCode is left untouched.
bool AnswerWithoutScreen(const CommandLine& line, int argc, const char* const* argv, const Moment& now, int& exitCode) {
    switch (line.command) {
        case Command::Help: {
            const CommandEntry* command = line.name.empty() ? nullptr : FindCommand(line.name);
            exitCode = (command != nullptr ? PrintCommandHelp(*command, stdout) : PrintUsage(stdout)) ? 0 : 1;
            return true;
        }
        case Command::Version: exitCode = PrintVersion(stdout) ? 0 : 1; return true;
        case Command::UsageError: exitCode = TellUsageError(line); return true;
        case Command::Sample:
            // Must be set before the sample is filled in, as the records are to end today.
            Data.WindowDay = now.local;
            exitCode = RunSampleCommand(line.name);
            return true;
        case Command::Subcommand: exitCode = RunSubcommand(line, argc, argv, now); return true;
        case Command::Run: break;
    }
    return false;
}
