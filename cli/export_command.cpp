/*
 * Finds the one format that an export asks for and hands the work to that format's function.
 * RunExportCommand checks that a name is there, looks up the format's option in the Formats table,
 * puts the default data file in front when only OUT was given, and returns what the chosen
 * function returns. The table also supplies the extension and the list of formats in the usage
 * error.
 */
#include "cli/export_command.h"

#include <cctype>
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
    "is new. With LUNAVUE_FILE set, a lone name that ends in the format's own\n"
    "extension (.ics for --ics, .csv for --csv) is OUT, and NAME is that file.\n"
    "Exit status: 0 done, 1 failed, 2 a usage error. The manual: man lunavue\n",
};

namespace {
// The extension is written in small letters with its full stop, because EndsIn lowers only the
// name it compares.
struct ExportFormat {
    const char* option;
    std::string_view extension;  // of the files it writes
    int (*run)(const CommandEntry& command, const Arguments& arguments, const Moment& now);
};

// Each format's file adds its line here; its options are the export's (commands.cpp).
constexpr ExportFormat Formats[] = {
    {"--ics", ".ics", RunIcsExport},
    {"--csv", ".csv", RunCsvExport},
};

// A name that ends in the extension, in any case.
bool EndsIn(std::string_view name, std::string_view extension) {
    // Something must stand before the extension: ".csv" alone is refused, "a.csv" is taken.
    if (name.size() <= extension.size()) return false;
    const std::string_view end = name.substr(name.size() - extension.size());
    for (size_t i = 0; i < end.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(end[i])) != extension[i]) return false;
    return true;
}

std::string KnownFormats() {
    std::string known;
    for (const ExportFormat& format : Formats) {
        if (!known.empty()) known += ", ";
        known += format.option;
    }
    return known;
}
}  // namespace

int RunExportCommand(const CommandEntry& command, const Arguments& given, const Moment& now) {
    Arguments arguments = given;
    // The formats' functions rely on this test: RunCsvExport reads its first name without looking.
    if (given.Names().empty()) return CommandUsageError(command, NameMissing);
    if (given.Names()[0].empty()) return CommandUsageError(command, "an empty name");
    const ExportFormat* chosen = nullptr;
    // Goes on after a match, so that a second format is noticed and refused.
    for (const ExportFormat& format : Formats) {
        if (!arguments.Has(format.option)) continue;
        if (chosen != nullptr)
            return CommandUsageError(command, std::string(chosen->option) + " and " + format.option +
                                                  " exclude each other");
        chosen = &format;
    }
    if (chosen == nullptr) return CommandUsageError(command, "a format is needed: " + KnownFormats());
    // "lunavue export --csv cycles.csv" with LUNAVUE_FILE set means that file to that OUT:
    // no data file is named like the file a format writes.
    const std::string_view defaultName = DefaultDataName();
    // With LUNAVUE_FILE set to cycles, "export --csv out.csv" becomes the names cycles and
    // out.csv. The entry has no option, which makes it a plain name, and goes to the front because
    // the first name is read as NAME.
    if (!defaultName.empty() && arguments.Names().size() == 1 && EndsIn(arguments.Names()[0], chosen->extension))
        arguments.given.insert(arguments.given.begin(), {nullptr, defaultName, {}});
    return chosen->run(command, arguments, now);
}
