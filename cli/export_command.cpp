#include "cli/export_command.h"

#include <string>
#include <vector>

#include "cli/csv_commands.h"
#include "cli/ics_export.h"

const CommandHelp ExportHelp = {
    nullptr,
    "\n"
    "Writes the data file NAME in another format: the estimates P shows today,\n"
    "or the records themselves, to the file OUT, or to standard output without\n"
    "OUT or for -.\n"
    "The estimates are not a method of contraception and not medical advice.\n"
    "\n",
    "\n"
    "OUT is written as a complete new file, readable by its owner only when it\n"
    "is new.\n"
    "Exit status: 0 done, 1 failed, 2 a usage error. The manual: man lunavue\n",
};

namespace {
struct ExportFormat {
    const char* option;
    int (*run)(const CommandEntry& command, const Arguments& arguments, const Moment& now);
};

// Each format's file adds its line here; its options are the export's (commands.cpp).
constexpr ExportFormat Formats[] = {
    {"--ics", RunIcsExport},
    {"--csv", RunCsvExport},
};

std::string KnownFormats() {
    std::string known;
    for (const ExportFormat& format : Formats) {
        if (!known.empty()) known += ", ";
        known += format.option;
    }
    return known;
}
}  // namespace

int RunExportCommand(const CommandEntry& command, const Arguments& arguments, const Moment& now) {
    const std::vector<std::string_view> names = arguments.Names();
    if (names.empty()) return CommandUsageError(command, NameMissing);
    if (names[0].empty()) return CommandUsageError(command, "an empty name");
    const ExportFormat* chosen = nullptr;
    for (const ExportFormat& format : Formats) {
        if (!arguments.Has(format.option)) continue;
        if (chosen != nullptr)
            return CommandUsageError(command, std::string(chosen->option) + " and " + format.option +
                                                  " exclude each other");
        chosen = &format;
    }
    if (chosen == nullptr) return CommandUsageError(command, "a format is needed: " + KnownFormats());
    return chosen->run(command, arguments, now);
}
