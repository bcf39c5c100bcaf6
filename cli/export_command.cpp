#include "cli/export_command.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "cli/commands.h"
#include "cli/csv_commands.h"

namespace {
constexpr const char* ExportHelp =
    "Usage: lunavue export NAME --csv [OUT]\n"
    "\n"
    "Writes the records of the data file NAME (.dat is added to a name without a\n"
    "full stop) in another format, to the file OUT or to standard output. OUT is\n"
    "never overwritten.\n"
    "\n"
    "  --csv          the CSV of the cycle tracker drip: one row per day with a\n"
    "                 cycle start, a reading or a day type. lunavue import reads\n"
    "                 it back as it was\n"
    "  --help         show this help\n";

const CommandEntry& ExportCommand() { return *FindCommand("export"); }
}  // namespace

int RunExportCommand(int argc, const char* const* argv) {
    std::vector<const char*> names;
    bool csv = false;
    bool optionsEnded = false;
    for (int i = 0; i < argc; ++i) {
        std::string_view argument = argv[i];
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            names.push_back(argv[i]);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "--help" || argument == "-h") {
            std::fputs(ExportHelp, stdout);
            return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
        } else if (argument == "--csv") {
            csv = true;
        } else {
            return CommandUsageError(ExportCommand(), "unknown option " + std::string(argument));
        }
    }
    if (!csv) return CommandUsageError(ExportCommand(), "it needs the format: --csv");
    if (names.empty()) return CommandUsageError(ExportCommand(), "it needs the NAME of a data file");
    if (names.size() > 2)
        return CommandUsageError(ExportCommand(), "one more argument than it takes: " + std::string(names[2]));
    if (*names[0] == '\0' || (names.size() == 2 && *names[1] == '\0'))
        return CommandUsageError(ExportCommand(), "an empty name");
    return ExportCsv(names[0], names.size() == 2 ? names[1] : nullptr);
}
