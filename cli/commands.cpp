#include "cli/commands.h"

#include <fcntl.h>
#include <langinfo.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>

#include "analysis/cycle_lengths.h"
#include "cli/add_command.h"
#include "cli/chart_command.h"
#include "cli/csv_commands.h"
#include "cli/export_command.h"
#include "cli/report_command.h"
#include "core/text_controls.h"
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

std::string Printable(std::string_view text) {
    // Decided once: only the character type is taken from the locale, as the screens do.
    static const bool utf8 = [] {
        std::setlocale(LC_CTYPE, "");
        return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    }();
    return EscapeControls(text, utf8);
}

void TellError(std::string_view line) {
    std::string shown = Printable(line);
    shown += '\n';
    std::fwrite(shown.data(), 1, shown.size(), stderr);
}

std::string LoadProblemText(std::string_view name, const LoadResult& result, std::string_view hint) {
    if (result.fileError == ENOENT)
        return std::string(name) + ": no such file (looked for " + result.tried + ", in any case" +
               (hint.empty() ? "" : "; ") + std::string(hint) + ")";
    if (result.fileError == ENAMETOOLONG) return std::string(name) + ": " + std::strerror(ENAMETOOLONG);
    return result.path + " " + FileProblemText(result.fileError);
}

std::string LockProblemText(std::string_view name, int error) {
    if (error == EWOULDBLOCK)
        return std::string(name) + ": another Lunavue is changing a file in its folder; nothing was changed, try again "
                                   "in a moment";
    return std::string(name) + ": its folder could not be locked: " + std::strerror(error) + "; nothing was changed";
}

bool LoadForCommand(std::string_view name) {
    LoadResult result = LoadRecordsFile(name);
    bool loaded = result.outcome == LoadStatus::Loaded || result.outcome == LoadStatus::LinesSkipped;
    if (result.outcome == LoadStatus::NotFound)
        TellError("lunavue: " + LoadProblemText(name, result));
    else if (result.outcome != LoadStatus::Loaded)
        TellError("lunavue: " + std::string(name) + ": " + LoadOutcomeText(result));
    if (loaded) BuildCycleLengths();
    return loaded;
}

int CommandUsageError(const CommandEntry& command, std::string_view problem) {
    TellError("lunavue " + std::string(command.name) + ": " + std::string(problem));
    std::fprintf(stderr, "Usage: lunavue %s\n", command.synopsis);
    return 2;
}

std::string WhyNotReplace(const std::string& path, std::initializer_list<std::string_view> beginnings,
                          std::string_view kind) {
    struct stat status {};
    if (stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) return "";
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
