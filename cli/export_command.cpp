#include "cli/export_command.h"

#include <cstdio>
#include <string>

#include "cli/commands.h"
#include "cli/ics_export.h"

namespace {
struct ExportFormat {
    const char* option;
    int (*run)(const CommandEntry& command, std::string_view name, int argc, const char* const* argv);
    void (*printHelp)(std::FILE* to);
};

// Each format's file adds its line here, in the order the help lists them.
const ExportFormat Formats[] = {
    {"--ics", RunIcsExport, PrintIcsExportHelp},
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
        "Writes the estimates for the data file NAME, the ones P shows today, in\n"
        "another format: to the file OUT, or to standard output without OUT or for -.\n"
        "The estimates are not a method of contraception and not medical advice.\n"
        "\n",
        command.synopsis);
    for (const ExportFormat& format : Formats) format.printHelp(stdout);
    std::fputs(
        "\n"
        "OUT is replaced only by a complete new file, readable by its owner only\n"
        "when it is new.\n"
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
    if (IsExportOption(name))
        return CommandUsageError(command, "the name of a data file comes first, before " + std::string(name));
    if (argc < 2) return CommandUsageError(command, "a format must follow the name: " + KnownFormats());
    std::string_view chosen = argv[1];
    for (const ExportFormat& format : Formats)
        if (chosen == format.option) return format.run(command, name, argc - 2, argv + 2);
    return CommandUsageError(command,
                             "a format must follow the name (" + KnownFormats() + "), not " + std::string(chosen));
}
