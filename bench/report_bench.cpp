// Prints what `lunavue report` costs as the tagged starts grow: for records of 25, 100
// and 350 starts, the median time from the fork to the end of the command, and the look
// back alone, timed in this process on the same records. Figures, not a pass or a fail.
//
// The records end on the day this bench runs (it is an edge of its own and reads the
// clock once, as the program it runs does). Each file fits in the 24 months of the
// window, which is all a load keeps: 25 starts 27 to 31 days apart, 100 starts 6 to 8
// days apart, 350 starts 1 to 3 days apart, with a reading on every day that takes one.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "analysis/cycle_lengths.h"
#include "analysis/processing.h"
#include "cli/look_back.h"
#include "core/dates.h"
#include "core/day_values.h"
#include "core/month_window.h"
#include "core/store.h"
#include "core/system_clock.h"
#include "records/record_text.h"

namespace {
using Clock = std::chrono::steady_clock;

constexpr int CommandRuns = 31;
constexpr int InProcessRuns = 31;

struct History {
    int starts;
    int shortest, longest;  // days between starts, drawn in turn
};
constexpr History Histories[] = {{25, 27, 31}, {100, 6, 8}, {350, 1, 3}};

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The starts of a history, oldest first, the latest two days before the store's day.
// The gaps run through shortest..longest in a fixed order, so every run writes the same
// records for the same day.
std::vector<CalendarDay> StartsOf(const History& history) {
    CalendarDay today;
    today.Day = Data.WindowDay.Day;
    today.Month = Data.WindowDay.Month;
    today.Year = Data.WindowDay.Year;
    std::vector<CalendarDay> starts{AddDays(today, -2)};
    const int spread = history.longest - history.shortest + 1;
    for (int k = 1; k < history.starts; ++k)
        starts.push_back(AddDays(starts.back(), -(history.shortest + (k * 7) % spread)));
    std::reverse(starts.begin(), starts.end());
    return starts;
}

// The store holds the history: its starts, and a reading on each day from the first
// start to today that takes one, low before the middle of its cycle and high after.
void FillStore(const History& history) {
    const ClockReading day = Data.WindowDay;
    Data = Store();
    Data.WindowDay = day;
    const std::vector<CalendarDay> starts = StartsOf(history);
    for (const CalendarDay& start : starts) TagCycleStart(start.Day, ColumnOf(start.Month, start.Year));
    CalendarDay today;
    GetToday(today.Day, today.Month, today.Year);
    size_t cycle = 0;
    for (long number = DayNumber(starts.front()); number <= DayNumber(today); ++number) {
        const CalendarDay date = DateOfDayNumber(number);
        while (cycle + 1 < starts.size() && DayNumber(starts[cycle + 1]) <= number) ++cycle;
        const long since = number - DayNumber(starts[cycle]);
        if (since < 3) continue;
        const long length = cycle + 1 < starts.size() ? DayNumber(starts[cycle + 1]) - DayNumber(starts[cycle]) : 28;
        Data.Temperature(date.Day, ColumnOf(date.Month, date.Year)) = since * 2 < length ? 36.40 : 36.75;
        Data.HaveTemperatures = true;
    }
    BuildCycleLengths();
}

void WriteFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(1);
    }
}

// `lunavue report NAME` in folder, its output thrown away: from the fork to its end.
double TimeReport(const std::string& folder, const std::string& name) {
    std::vector<double> times;
    for (int run = 0; run < CommandRuns; ++run) {
        const Clock::time_point started = Clock::now();
        const pid_t pid = fork();
        if (pid < 0) {
            std::perror("fork");
            std::exit(1);
        }
        if (pid == 0) {
            const int null = open("/dev/null", O_WRONLY);
            if (null < 0 || dup2(null, STDOUT_FILENO) < 0 || chdir(folder.c_str()) != 0) _exit(127);
            execl(LUNAVUE_BINARY, LUNAVUE_BINARY, "report", name.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - started).count());
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "lunavue report %s ended with status %d\n", name.c_str(), status);
            std::exit(1);
        }
    }
    return Median(times);
}

// The look back over the records in the store, as report runs it after its estimates.
double TimeLookBack(size_t& judged) {
    PredictionResults now;
    if (!RunPrediction(now)) {
        std::fprintf(stderr, "the records hold no complete cycle\n");
        std::exit(1);
    }
    std::vector<double> times;
    for (int run = 0; run < InProcessRuns; ++run) {
        const Clock::time_point started = Clock::now();
        const LookBack past = LookBackOverRecords(now);
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - started).count());
        judged = past.Starts.size();
    }
    return Median(times);
}
}  // namespace

int main() {
    Data.WindowDay = ReadMoment().local;
    const auto folder = std::filesystem::temp_directory_path() / ("lunavue-report-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::printf("lunavue report against the tagged starts (median of %d runs; look back of %d)\n", CommandRuns,
                InProcessRuns);
    std::printf("  %6s  %12s  %14s  %7s  %20s\n", "starts", "days apart", "cycles loaded", "judged",
                "report / look back");
    for (const History& history : Histories) {
        FillStore(history);
        const std::string name = "starts" + std::to_string(history.starts);
        WriteFile(folder / (name + ".DAT"), RecordsText());
        const Int16 cycles = Data.CycleCount;
        size_t judged = 0;
        const double lookBackMs = TimeLookBack(judged);
        const double reportMs = TimeReport(folder.string(), name);
        std::printf("  %6d  %9d-%-2d  %14d  %7zu  %8.2f / %6.2f ms\n", history.starts, history.shortest,
                    history.longest, cycles, judged, reportMs, lookBackMs);
    }
    std::filesystem::remove_all(folder);
    return 0;
}
