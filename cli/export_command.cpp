#include "cli/export_command.h"

#include <cstdio>
#include <string>

#include "cli/commands.h"
#include "cli/csv_commands.h"
#include "cli/ics_export.h"

namespace {
int RunCsvExport(const CommandEntry& command, std::string_view name, int argc, const char* const* argv) {
    if (argc > 1) return CommandUsageError(command, "one more argument than --csv takes: " + std::string(argv[1]));
    std::string_view out = argc == 1 ? argv[0] : "-";
    if (out.empty()) return CommandUsageError(command, "an empty name");
    if (out != "-" && IsOption(out)) return CommandUsageError(command, "--csv takes no option " + std::string(out));
    return ExportCsv(name, out == "-" ? nullptr : argv[0]);
}

void PrintCsvExportHelp(std::FILE* to) {
    std::fputs(
        "  --csv            the records themselves as the CSV of the cycle tracker\n"
        "                   drip: a row for each day with a cycle start, a reading\n"
        "                   or a day type, which lunavue import reads back as it\n"
        "                   was; an existing OUT is never overwritten\n",
        to);
}

struct ExportFormat {
    const char* option;
    int (*run)(const CommandEntry& command, std::string_view name, int argc, const char* const* argv);
    void (*printHelp)(std::FILE* to);
};

// Each format's file adds its line here, in the order the help lists them.
const ExportFormat Formats[] = {
    {"--ics", RunIcsExport, PrintIcsExportHelp},
    {"--csv", RunCsvExport, PrintCsvExportHelp},
};

std::string KnownFormats() {
    std::string known;
    for (const ExportFormat& format : Formats) {
        if (!known.empty()) known += ", ";
        known += format.option;
    }
    return known;
}

bool PrintHelp(const CommandEntry& command) {
    std::printf(
        "Usage: lunavue %s\n"
        "\n"
        "Writes the data file NAME in another format: the estimates P shows today,\n"
        "or the records themselves, to the file OUT, or to standard output without\n"
        "OUT or for -.\n"
        "The estimates are not a method of contraception and not medical advice.\n"
        "\n",
        command.synopsis);
    for (const ExportFormat& format : Formats) format.printHelp(stdout);
    std::fputs(
        "  --help           show this help\n"
        "\n"
        "OUT is written as a complete new file, readable by its owner only when it\n"
        "is new.\n"
        "Exit status: 0 done, 1 failed, 2 a usage error. The manual: man lunavue\n",
        stdout);
    return std::fflush(stdout) == 0 && !std::ferror(stdout);
}
}  // namespace

int RunExportCommand(int argc, const char* const* argv) {
    const CommandEntry& command = *FindCommand("export");
    for (int i = 0; i < argc; ++i) {
        std::string_view argument = argv[i];
        if (argument == "--help" || argument == "-h") return PrintHelp(command) ? 0 : 1;
    }
    if (argc < 1) return CommandUsageError(command, "the name of a data file is missing");
    std::string_view name = argv[0];
    if (name.empty()) return CommandUsageError(command, "an empty name");
    if (IsOption(name))
        return CommandUsageError(command, "the name of a data file comes first, before " + std::string(name));
    if (argc < 2) return CommandUsageError(command, "a format must follow the name: " + KnownFormats());
    std::string_view chosen = argv[1];
    for (const ExportFormat& format : Formats)
        if (chosen == format.option) return format.run(command, name, argc - 2, argv + 2);
    return CommandUsageError(command,
                             "a format must follow the name (" + KnownFormats() + "), not " + std::string(chosen));
}
