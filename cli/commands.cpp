#include "cli/commands.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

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

std::string WhyNotReplace(const std::string& path, std::initializer_list<std::string_view> beginnings,
                          std::string_view kind) {
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return errno == ENOENT ? "" : std::string("it cannot be read: ") + std::strerror(errno);
    char start[64];
    ssize_t got;
    do {
        got = read(fd, start, sizeof start);
    } while (got < 0 && errno == EINTR);
    close(fd);
    if (got == 0) return "";
    const std::string_view head(start, got > 0 ? static_cast<size_t>(got) : 0);
    for (std::string_view beginning : beginnings)
        if (head.starts_with(beginning)) return "";
    std::string why = "it exists and is not ";
    why += kind;
    return why;
}

bool WriteToStandardOutput(std::string_view text) {
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0 &&
           !std::ferror(stdout);
}
