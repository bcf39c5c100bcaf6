#include "cli/command_line.h"

#include <cerrno>
#include <cstring>
#include <string_view>

#include "cli/commands.h"
#include "records/record_file.h"
#include "records/sample_records.h"

namespace {
constexpr const char* Usage =
    "Usage: lunavue [NAME]\n"
    "       lunavue --sample NAME\n"
    "       lunavue --help | --version\n"
    "\n"
    "Lunavue records menstrual cycles on a calendar in the terminal: the first\n"
    "day of each cycle, the morning's temperature and five day types of your\n"
    "own. It estimates the coming cycle by the calendar method and by the\n"
    "temperature method. The estimates are not a method of contraception and\n"
    "not medical advice.\n"
    "\n"
    "  NAME           start as usual, then load the data file NAME (.dat is\n"
    "                 added to a name without a full stop), as G does;\n"
    "                 without NAME, the file LUNAVUE_FILE names, if it is set\n";

// After the commands, when there are any.
constexpr const char* UsageEnd =
    "\n"
    "Data files are plain text in the current folder or the folder a name\n"
    "gives, readable by their owner only. The text pages are read from the\n"
    "current folder, else from " LUNAVUE_PAGES_FROM_BIN " beside the program.\n"
    "The manual: man lunavue\n";

CommandLine Problem(std::string problem, std::string_view argument = {}) {
    CommandLine line;
    line.command = Command::UsageError;
    line.name = argument;
    line.problem = std::move(problem);
    return line;
}
}  // namespace

CommandLine ParseCommandLine(int argc, const char* const* argv) {
    CommandLine line;
    // A command's name first: the rest belongs to the command. A data file of the same
    // name is still reached as ./NAME or NAME.dat.
    if (argc >= 2 && FindCommand(argv[1]) != nullptr) {
        line.command = Command::Subcommand;
        line.name = argv[1];
        line.firstArgument = 2;
        return line;
    }
    Arguments arguments;
    std::string fault = ParseArguments(ProgramOptions(), argc - 1, argv + 1, arguments);
    if (!fault.empty()) {
        CommandLine problem = Problem(std::move(fault));
        problem.optionFault = true;
        return problem;
    }
    bool named = false;
    for (const Argument& argument : arguments.given) {
        if (argument.option != nullptr) {
            if (line.command != Command::Run || named) return Problem("one option at a time:", argument.text);
            if (argument.text == "--help") {
                line.command = Command::Help;
            } else if (argument.text == "--version") {
                line.command = Command::Version;
            } else {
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
    if (line.command == Command::Run && !named) line.name = DefaultDataName();
    return line;
}

int TellUsageError(const CommandLine& line) {
    if (line.optionFault) return OptionError("", line.problem);
    TellError("", line.problem + (line.name.empty() ? "" : " ") + std::string(line.name));
    std::fputc('\n', stderr);
    PrintUsage(stderr);
    return 2;
}

bool PrintUsage(std::FILE* to) {
    std::fputs(Usage, to);
    for (const OptionSpec& option : ProgramOptions()) std::fputs(option.help, to);
    bool any = false;
    ForEachCommand([](const CommandEntry&, void* context) { *static_cast<bool*>(context) = true; }, &any);
    if (any) std::fputs("\nCommands (lunavue COMMAND --help for more):\n", to);
    ForEachCommand(
        [](const CommandEntry& entry, void* context) {
            std::fprintf(static_cast<std::FILE*>(context), "  lunavue %s\n", entry.synopsis);
        },
        to);
    std::fputs(UsageEnd, to);
    return Flushed(to);
}

int RunSubcommand(const CommandLine& line, int argc, const char* const* argv) {
    return RunCommand(line.name, argc - line.firstArgument, argv + line.firstArgument);
}

bool PrintVersion(std::FILE* to) { return std::fprintf(to, "lunavue %s\n", LUNAVUE_VERSION) > 0 && Flushed(to); }

int RunSampleCommand(std::string_view name) {
    FillSampleRecords();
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

bool AnswerWithoutScreen(const CommandLine& line, int argc, const char* const* argv, int& exitCode) {
    switch (line.command) {
        case Command::Help: exitCode = PrintUsage(stdout) ? 0 : 1; return true;
        case Command::Version: exitCode = PrintVersion(stdout) ? 0 : 1; return true;
        case Command::UsageError: exitCode = TellUsageError(line); return true;
        case Command::Sample: exitCode = RunSampleCommand(line.name); return true;
        case Command::Subcommand: exitCode = RunSubcommand(line, argc, argv); return true;
        case Command::Run: break;
    }
    return false;
}
