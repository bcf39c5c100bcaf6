#include "cli/ics_export.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "analysis/processing.h"
#include "core/clock.h"
#include "records/calendar_file.h"
#include "records/record_file.h"

namespace {
constexpr int LatestReminder = 30;
constexpr std::string_view CalendarBegins = "BEGIN:VCALENDAR";

struct IcsArguments {
    std::string_view out;  // empty: standard output
    bool history = false;
    int remindDays = -1;
};

bool ParseDays(std::string_view text, int& days) { return ParseCount(text, 2, days) && days <= LatestReminder; }

// What the command line asked for; the problem for a usage error, or empty.
std::string ParseArguments(int argc, const char* const* argv, IcsArguments& arguments) {
    bool outGiven = false;
    for (int i = 0; i < argc; ++i) {
        std::string_view argument = argv[i];
        if (argument == "--history") {
            arguments.history = true;
        } else if (argument == "--remind") {
            if (arguments.remindDays >= 0) return "--remind is given once at most";
            if (i + 1 >= argc || !ParseDays(argv[i + 1], arguments.remindDays)) {
                arguments.remindDays = -1;
                return "--remind takes a number of days from 0 to " + std::to_string(LatestReminder) +
                       (i + 1 < argc ? ", not " + std::string(argv[i + 1]) : "");
            }
            ++i;
        } else if (IsOption(argument)) {
            return "unknown option " + std::string(argument);
        } else if (outGiven) {
            return "one output file at most; this is one more: " + std::string(argument);
        } else if (argument.empty()) {
            return "an empty output file name";
        } else {
            outGiven = true;
            if (argument != "-") arguments.out = argument;
        }
    }
    return "";
}

}  // namespace

void PrintIcsExportHelp(std::FILE* to) {
    std::fputs(
        "  --ics            an iCalendar file (RFC 5545) of all-day events: the\n"
        "                   probable start of the next cycle and the days of its +-\n"
        "                   spread, the probable ovulation and the potentially fertile\n"
        "                   phase by each method that has an answer; a later export\n"
        "                   imported again updates the same events; an existing OUT\n"
        "                   that is no iCalendar file is left alone\n"
        "    --history      the tagged cycle starts of the 24 months as events too\n"
        "    --remind DAYS  a reminder DAYS days (0 to 30) before the next start\n",
        to);
}

int RunIcsExport(const CommandEntry& command, std::string_view name, int argc, const char* const* argv) {
    IcsArguments arguments;
    std::string problem = ParseArguments(argc, argv, arguments);
    if (!problem.empty()) return CommandUsageError(command, problem);
    std::string out(arguments.out);
    if (!out.empty()) {
        std::string refusal = WhyNotReplace(out, {CalendarBegins}, "an iCalendar file");
        if (!refusal.empty()) {
            TellError("lunavue export: " + out + " is left alone: " + refusal);
            return 1;
        }
    }

    if (!LoadForCommand(name)) return 1;
    // Static: the record holds a shift day per possible cycle.
    static PredictionResults results;
    if (!RunPrediction(results)) {
        TellError("lunavue export: " + std::string(name) + ": no complete cycle is recorded, so there is nothing to estimate");
        return 1;
    }
    CalendarRequest request;
    request.dataName = name;
    request.stamp = ReadUtcClock();
    request.history = arguments.history;
    request.remindDays = arguments.remindDays;
    CalendarFile calendar = CalendarFileText(results, request);

    if (out.empty()) {
        if (WriteToStandardOutput(calendar.text)) return 0;
        TellError(std::string("lunavue export: standard output could not be written: ") + std::strerror(errno));
        return 1;
    }
    SaveResult saved = SaveTextFile(out, calendar.text);
    if (!saved.saved) {
        TellError("lunavue export: " + std::string(saved.path) + " could not be written: " + SaveProblemText(saved));
        return 1;
    }
    std::printf("Wrote %s: %d events.\n", Printable(saved.path).c_str(), calendar.events);
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}
