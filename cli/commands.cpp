#include "cli/commands.h"

#include <cstdio>

#include "analysis/cycle_lengths.h"
#include "cli/add_command.h"
#include "cli/chart_command.h"
#include "cli/csv_commands.h"
#include "cli/export_command.h"
#include "cli/report_command.h"
#include "entry/data_file.h"
#include "records/record_file.h"

namespace {
// Each command's file adds its line here, in the order the usage lists them.
const CommandEntry Commands[] = {
    {"report", "report NAME [--json]", RunReportCommand},
    {"export", "export NAME --ics|--csv [OUT] [--history] [--remind DAYS]", RunExportCommand},
    {"import", "import FILE.csv NAME [--type COLUMN[=DESCRIPTION]]... [--force]", RunImportCommand},
    {"add", AddSynopsis, RunAddCommand},
    {"chart", ChartSynopsis, RunChartCommand},
    {"graph", GraphSynopsis, RunGraphCommand},
    {nullptr, nullptr, nullptr},
};
}  // namespace

const CommandEntry* FindCommand(std::string_view name) {
    for (const CommandEntry& entry : Commands)
        if (entry.name != nullptr && name == entry.name) return &entry;
    return nullptr;
}

void ForEachCommand(void (*visit)(const CommandEntry& entry, void* context), void* context) {
    for (const CommandEntry& entry : Commands)
        if (entry.name != nullptr) visit(entry, context);
}

bool LoadForCommand(std::string_view name) {
    LoadResult result = LoadRecordsFile(name);
    bool loaded = result.outcome == LoadStatus::Loaded || result.outcome == LoadStatus::LinesSkipped;
    if (result.outcome != LoadStatus::Loaded) {
        std::string text = LoadOutcomeText(result);
        std::fprintf(stderr, "lunavue: %.*s: %s\n", static_cast<int>(name.size()), name.data(), text.c_str());
    }
    if (loaded) BuildCycleLengths();
    return loaded;
}

int CommandUsageError(const CommandEntry& command, std::string_view problem) {
    std::fprintf(stderr, "lunavue %s: %.*s\nUsage: lunavue %s\n", command.name, static_cast<int>(problem.size()),
                 problem.data(), command.synopsis);
    return 2;
}
