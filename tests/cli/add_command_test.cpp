#include "cli/add_command.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/cycle_lengths.h"
#include "analysis/next_start_range.h"
#include "analysis/processing.h"
#include "calendar/day_entry.h"
#include "cli/commands.h"
#include "core/dates.h"
#include "core/month_window.h"
#include "core/store.h"
#include "core/store_invariants.h"
#include "records/record_file.h"
#include "records/record_text.h"
#include "tests/support/file_bytes.h"
#include "tests/support/locale_text.h"
#include "tests/support/program_harness.h"
#include "tests/support/scoped_variable.h"
#include "tests/support/store_day.h"

namespace {
const std::string Degree(DegreeSign());

struct Ran {
    // -1 is none of the codes the tests expect (0, 1 or 2), so a Ran returned because the command
    // was not found fails the check of the code as well.
    int code = -1;
    std::string out;
    std::string err;
};

// Takes over the file and closes it, which also deletes it, as it comes from tmpfile. The rewind
// is needed because the redirected descriptor shares its file offset with this stream: after the
// command has written, the offset stands at the end, and a read from there would give nothing.
std::string ReadAll(std::FILE* file) {
    std::string text;
    std::rewind(file);
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
    std::fclose(file);
    return text;
}

// `lunavue add ARGUMENTS`, through the table of commands, with its standard output and
// standard error caught.
Ran RunAdd(std::vector<const char*> arguments) {
    const CommandEntry* add = FindCommand("add");
    EXPECT_NE(add, nullptr);
    if (add == nullptr) return {};
    std::fflush(stdout);
    std::fflush(stderr);
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    int savedOut = dup(STDOUT_FILENO);
    int savedErr = dup(STDERR_FILENO);
    dup2(fileno(out), STDOUT_FILENO);
    dup2(fileno(err), STDERR_FILENO);
    Ran ran;
    ran.code = RunCommand(*add, static_cast<int>(arguments.size()), arguments.data(), StoreMoment());
    std::fflush(stdout);
    std::fflush(stderr);
    dup2(savedOut, STDOUT_FILENO);
    dup2(savedErr, STDERR_FILENO);
    close(savedOut);
    close(savedErr);
    ran.out = ReadAll(out);
    ran.err = ReadAll(err);
    return ran;
}

// Splits without keeping the newlines. A newline at the end adds no empty line, so "a\nb\n" gives
// two lines and an empty text gives none; the tests rely on this when they count the lines of a
// message.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream split(text);
    for (std::string line; std::getline(split, line);) lines.push_back(line);
    return lines;
}

// What must not change when a command refuses: the bytes, the time of the last change
// (set far in the past, so that any write shows) and the file itself (a save renames a
// new one over it).
struct FileState {
    std::string bytes;
    // -1 stays when there is no such file, which tells a missing file from an empty one.
    long long mtimeNs = -1;
    ino_t inode = 0;
    // Compares all three members, so a file saved again with the same bytes still counts as
    // changed.
    bool operator==(const FileState&) const = default;
};

// A file that cannot be examined gives the default state. Two such states are equal, and a file
// made in between makes them differ.
FileState StateOf(const std::string& name) {
    FileState state;
    // The word struct is required: the function stat hides the type of the same name.
    struct stat status {};
    if (stat(name.c_str(), &status) != 0) return state;
    state.bytes = FileBytes(name);
    // Seconds and nanoseconds are joined in one number. The time set by SetOldTime, 1577880000 s,
    // becomes about 1.58e18, well within the 9.2e18 a signed 64-bit number holds.
    state.mtimeNs = static_cast<long long>(status.st_mtim.tv_sec) * 1000000000LL + status.st_mtim.tv_nsec;
    state.inode = status.st_ino;
    return state;
}

void SetOldTime(const std::string& name) {
    // The first entry is the time of last access, the second that of the last change. The value is
    // noon UTC.
    timespec times[2] = {{1577880000, 0}, {1577880000, 0}};  // 1 January 2020
    ASSERT_EQ(utimensat(AT_FDCWD, name.c_str(), times, 0), 0) << name;
}

// Written year first, so that {2026, 12, 18} reads like the argument 2026-12-18. FixClock and the
// functions of the store take the day or the month first, so the numbers cannot be passed on in
// the same order.
struct Date {
    Int16 year, month, day;
};
Int16 ColumnOfDate(Date date) { return ColumnOf(date.month, date.year); }
// Gives a reference into Data, so the same call fills a cell in MakeFile and reads one in the
// checks. It shows what Data holds at that moment, which is the file's content only after a Load.
double& TemperatureOn(Date date) { return Data.Temperature(date.day, ColumnOfDate(date)); }
Int16& DayTypeOn(Date date) { return Data.DayType(date.day, ColumnOfDate(date)); }

// Today is Thursday 14 January 2027; the window begins on 1 February 2025. cycles.DAT
// holds three starts (23 October, 20 November, 18 December 2026), readings in the first
// and the latest cycle, day types, and one reading on 19 December, the day after a
// start, where the calendar asks for none: a record the command must leave as it is.
class AddCommandTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        SetStoreDay(14, 1, 2027);
        MakeFile("cycles", {{2026, 10, 23}, {2026, 11, 20}, {2026, 12, 18}});
    }

    static void MakeFile(const char* name, std::vector<Date> starts) {
        ResetStore();
        for (Date start : starts) {
            Data.CycleStart(start.day, ColumnOfDate(start)) = 1;
            TemperatureOn(start) = StartDayMark;
            Data.HaveCycleData = true;
        }
        struct Reading {
            Date date;
            double value;
        } readings[] = {{{2026, 10, 26}, 36.30}, {{2026, 11, 10}, 36.80}, {{2026, 12, 19}, 36.20},
                        {{2026, 12, 21}, 36.40}, {{2027, 1, 13}, 36.60},  {{2027, 1, 14}, 36.70}};
        for (const Reading& reading : readings)
            if (TemperatureOn(reading.date) == 0.0) TemperatureOn(reading.date) = reading.value;
        DayTypeOn({2026, 10, 24}) = 1;
        DayTypeOn({2026, 12, 19}) = 1;
        DayTypeOn({2027, 1, 10}) = 3;
        Data.Description[1].Assign("CRAMPS");
        Data.Description[3].Assign("PMS");
        ASSERT_TRUE(SaveRecordsFile(name).saved);
        SetOldTime(std::string(name) + ".DAT");
    }

    // Loads a file as the program does and checks it is whole.
    static void Load(const std::string& name) {
        // A failure here leaves only Load, and the calling test goes on; the trace or the file
        // name in the message tells which load it was.
        ASSERT_EQ(LoadRecordsFile(name).outcome, LoadStatus::Loaded) << name;
        EXPECT_EQ(LoadedStoreViolation(), nullptr);
        BuildCycleLengths();
    }

    // The line the command gives about the next start, computed here from the file.
    static std::string NextStartOf(const std::string& name) {
        Load(name);
        static PredictionResults results;
        if (!RunPrediction(results))
            return "Next start by the calendar method: more cycles are needed (two starts at least)";
        NextStartRange range = CalendarNextStartRange(results);
        std::string text =
            "Next start by the calendar method: " + FullDate(results.NextStart) +
            (range.Known ? ", 90 % range " + DaySpan(range.From, range.To) : " (a range needs two complete cycles)");
        // A next start before today, with no start tagged since, is past its day; after
        // the range's last day it is late.
        CalendarDay today;
        GetToday(today.Day, today.Month, today.Year);
        auto days = [](long n) { return std::to_string(n) + (n == 1 ? " day" : " days"); };
        long past = DayNumber(today) - DayNumber(results.NextStart);
        long late = range.Known ? DayNumber(today) - DayNumber(range.To) : 0;
        if (late > 0)
            text += "\nThe next start is late by " + days(late) + ": its 90 % range ended " + FullDate(range.To) +
                    " (expected " + FullDate(results.NextStart) + ")";
        else if (past > 0)
            text += "\nThe next start is " + days(past) + " past the expected day, " + FullDate(results.NextStart) +
                    (range.Known ? ", inside the 90 % range to " + FullDate(range.To) : "");
        return text;
    }
};

TEST_F(AddCommandTest, BadInputIsToldInOneLineAndLeavesTheFileAsItWas) {
    WriteFile("notes.DAT", "Shopping list\r\nmilk\r\n");
    SetOldTime("notes.DAT");
    // A data file with a start after the current month: the load skips that line.
    WriteFile("future.DAT",
              "Cycle beginning dates. Num of cycles followed by list.\r\n1\r\n12 / 18 / 2026\r\n 3 / 1 / 2027\r\n"
              "Temperatures for days between cycles.\r\n0\r\nThe five different day types.\r\n\r\n\r\n\r\n\r\n\r\n"
              "The days that have been categorized\r\n0\r\n");
    SetOldTime("future.DAT");
    MakeFile("single", {{2026, 12, 18}});

    struct Case {
        std::vector<const char*> arguments;
        int code;
        // The start of the first line on standard error, after "lunavue add: "; an option
        // not understood is told in that line alone, the other usage errors are followed
        // by the synopsis.
        const char* told;
    } cases[] = {
        // Names
        {{"nosuch", "--start"},
         1,
         "nosuch: no such file (looked for nosuch.dat and nosuch.DAT, in any case; --create starts a new data file)"},
        {{"cycle", "--start"},
         1,
         "cycle: no such file (looked for cycle.dat and cycle.DAT, in any case; did you mean cycles? --create starts "
         "a new data file)"},
        {{"notes", "--start"}, 1, "notes: This is not a Lunavue data file; nothing has been loaded."},
        {{"notes", "--create", "--start"}, 1, "notes: This is not a Lunavue data file"},
        // Dates
        {{"cycles", "--date", "2027-02-29", "--start"}, 1, "--date 2027-02-29: no such date"},
        {{"cycles", "--date", "2026-13-01", "--start"}, 1, "--date 2026-13-01: no such date"},
        {{"cycles", "--date", "14.01.2027", "--start"}, 1, "--date 14.01.2027: no such date"},
        {{"cycles", "--date", "2027-1-14", "--start"}, 1, "--date 2027-1-14: no such date"},
        {{"--date=2027-02-29", "--start", "cycles"}, 1, "--date 2027-02-29: no such date"},
        {{"cycles", "--date=", "--start"}, 1, "--date : no such date"},
        {{"cycles", "--date", "14.01.2027", "--start"},
         1,
         "--date 14.01.2027: no such date; write it YYYY-MM-DD, as 2027-01-14 for today, or today, yesterday or -N for "
         "N days ago"},
        {{"cycles", "--date", "-", "--start"}, 1, "--date -: no such date"},
        {{"cycles", "--date", "+2", "--start"}, 1, "--date +2: no such date"},
        {{"cycles", "--date", "-2d", "--start"}, 1, "--date -2d: no such date"},
        {{"cycles", "--date", "Today", "--start"}, 1, "--date Today: no such date"},
        {{"cycles", "--date", "-800", "--no-type"},
         1,
         "Tuesday 5 November 2024 lies before the 24 months the records keep, which begin on Saturday 1 February 2025"},
        {{"cycles", "--date", "-10000", "--no-type"}, 1, "--date -10000: no such date"},
        {{"cycles", "--date", "2027-01-15", "--temp", "36.5"}, 1, "Friday 15 January 2027 is after today"},
        {{"cycles", "--date", "2030-01-01", "--no-type"}, 1, "Tuesday 1 January 2030 is after today"},
        {{"cycles", "--date", "2025-01-31", "--no-type"},
         1,
         "Friday 31 January 2025 lies before the 24 months the records keep, which begin on Saturday 1 February 2025"},
        // Readings
        {{"cycles", "--temp", "abc"}, 1, "--temp abc: not a reading"},
        {{"cycles", "--temp", "36,5"}, 1, "--temp 36,5: not a reading"},
        {{"cycles", "--temp", "36."}, 1, "--temp 36.: not a reading"},
        {{"cycles", "--temp", ".5"}, 1, "--temp .5: not a reading"},
        {{"cycles", "--temp", "36.5.1"}, 1, "--temp 36.5.1: not a reading"},
        {{"cycles", "--temp", "-36.5"}, 1, "--temp -36.5: not a reading"},
        {{"cycles", "--temp=--36.5"}, 1, "--temp --36.5: not a reading"},
        {{"cycles", "--temp", " 36.5"}, 1, "--temp  36.5: not a reading"},
        {{"cycles", "--temp", ""}, 1, "--temp : not a reading"},
        {{"cycles", "--temp", "34.4"}, 1, "--temp 34.4: not a body temperature"},
        {{"cycles", "--temp", "40.5"}, 1, "--temp 40.5: not a body temperature"},
        {{"cycles", "--temp", "94.4"}, 1, "--temp 94.4: not a body temperature"},
        {{"cycles", "--temp", "104.5"}, 1, "--temp 104.5: not a body temperature"},
        {{"cycles", "--temp", "70"}, 1, "--temp 70: not a body temperature"},
        {{"cycles", "--temp", "36.5555"}, 1, "--temp 36.5555: a reading has at most 6 characters"},
        {{"cycles", "--date", "2026-12-18", "--temp", "36.5"},
         1,
         "no reading on Friday 18 December 2026: it is a cycle start"},
        {{"cycles", "--date", "2026-12-20", "--temp", "36.5"},
         1,
         "no reading on Sunday 20 December 2026: it is day 3 of the cycle that began on Friday 18 December 2026"},
        {{"cycles", "--date", "2026-10-01", "--temp", "36.5"},
         1,
         "no reading on Thursday 1 October 2026: it comes before the first cycle start"},
        // Day types
        {{"cycles", "--type", "0"}, 1, "--type 0: day types are 1 to 5"},
        {{"cycles", "--type", "6"}, 1, "--type 6: day types are 1 to 5"},
        {{"cycles", "--type", "2.0"}, 1, "--type 2.0: day types are 1 to 5"},
        {{"cycles", "--type", "x"}, 1, "--type x: day types are 1 to 5"},
        {{"cycles", "--type", "-1"}, 1, "--type -1: day types are 1 to 5"},
        {{"cycles", "--date", "2026-10-23", "--type", "2"},
         1,
         "no day type on Friday 23 October 2026: only the days after the first cycle start take one"},
        // Two changes, and starts the calendar would not let stand
        {{"cycles", "--temp", "36.5", "--start"}, 1, "one change at a time: --temp and --start"},
        {{"cycles", "--type", "1", "--type", "2"}, 1, "one change at a time: --type and --type"},
        {{"--type=1", "cycles", "--no-type"}, 1, "one change at a time: --type and --no-type"},
        {{"cycles", "--no-start", "--date", "2026-12-18", "--no-type"},
         1,
         "one change at a time: --no-start and --no-type"},
        {{"cycles", "--date", "2027-01-01", "--start"},
         1,
         "that leaves a cycle of 14 days, from Friday 18 December 2026 to Friday 1 January 2027; a cycle lasts 15 "
         "days at least"},
        // Usage errors
        {{"cycles"}, 2, "no change is given: --temp, --no-temp, --start, --no-start, --type, --no-type, --break, --no-break or --count"},
        {{"--start"}, 2, "the name of a data file is missing: give NAME or set LUNAVUE_FILE"},
        {{}, 2, "the name of a data file is missing: give NAME or set LUNAVUE_FILE"},
        {{"cycles", "--start", "--bogus"}, 2, "unknown option --bogus; try 'lunavue add --help'"},
        {{"cycles", "--bogus=1", "--start"}, 2, "unknown option --bogus; try 'lunavue add --help'"},
        {{"cycles", "-t", "36.5"}, 2, "unknown option -t; try 'lunavue add --help'"},
        {{"cycles", "--start=yes"}, 2, "--start takes no value; try 'lunavue add --help'"},
        {{"cycles", "other", "--start"}, 2, "one name only; this is one more: other"},
        {{"cycles", "--", "--start"}, 2, "one name only; this is one more: --start"},
        {{"cycles", "--start", "--date"},
         2,
         "--date needs a day: YYYY-MM-DD, today, yesterday or -N; try 'lunavue add --help'"},
        {{"cycles", "--date", "--start"},
         2,
         "--date needs a day: YYYY-MM-DD, today, yesterday or -N; try 'lunavue add --help'"},
        {{"cycles", "--date", "--2", "--start"},
         2,
         "--date needs a day: YYYY-MM-DD, today, yesterday or -N; try 'lunavue add --help'"},
        {{"cycles", "--temp"}, 2, "--temp needs a reading, as 36.55; try 'lunavue add --help'"},
        {{"cycles", "--type"}, 2, "--type needs a day type, 1 to 5; try 'lunavue add --help'"},
        {{"cycles", "--date", "2027-01-01", "--date", "2027-01-02", "--start"}, 2, "--date is given twice"},
        {{"", "--start"}, 2, "an empty name"},
    };
    const char* const files[] = {"cycles.DAT", "notes.DAT", "future.DAT", "single.DAT"};
    const ScopedVariable noDefault(DefaultFileVariable, nullptr);
    std::vector<FileState> before;
    for (const char* file : files) before.push_back(StateOf(file));
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        Ran ran = RunAdd(c.arguments);
        EXPECT_EQ(ran.code, c.code);
        EXPECT_EQ(ran.out, "");
        std::vector<std::string> lines = Lines(ran.err);
        const bool synopsis = c.code == 2 && !std::string_view(c.told).ends_with("--help'");
        ASSERT_EQ(lines.size(), synopsis ? 2u : 1u) << ran.err;
        EXPECT_EQ(lines[0].rfind(std::string("lunavue add: ") + c.told, 0), 0u) << lines[0];
        if (synopsis) {
            EXPECT_EQ(lines[1], "Usage: lunavue add [NAME] [--date DAY] [--create] CHANGE");
        }
        for (size_t i = 0; i < std::size(files); ++i) EXPECT_TRUE(StateOf(files[i]) == before[i]) << files[i];
    }
    // Nothing was made where no file was found, and no temporary file was left.
    size_t entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder_.Path()))
        entries += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(entries, std::size(files));
}

TEST_F(AddCommandTest, EachChangeIsSavedAndToldWithTheNextStart) {
    struct Case {
        std::vector<const char*> arguments;
        const char* told;
        bool saved;
        // What the file holds afterwards on the day changed (a reading, or a type with
        // the reading -1 when only the type is looked at).
        Date day;
        double reading;
        Int16 type;
        bool start;
    } cases[] = {
        {{"--temp", "36.55"},
         "Thursday 14 January 2027: temperature 36.55 \u00b0C recorded (replaced 36.70 \u00b0C)",
         true,
         {2027, 1, 14},
         36.55,
         0,
         false},
        {{"--date", "2027-01-12", "--temp", "98.2"},
         "Tuesday 12 January 2027: temperature 98.20 \u00b0F recorded",
         true,
         {2027, 1, 12},
         98.2,
         0,
         false},
        {{"--date", "2027-01-11", "--temp", "40.3"},
         "Monday 11 January 2027: temperature 40.30 \u00b0F recorded; taken as Fahrenheit, as every value above "
         "40.0 is: a reading in Celsius is 40.0 at most",
         true,
         {2027, 1, 11},
         40.3,
         0,
         false},
        {{"--date", "2027-01-11", "--temp", "34.5"},
         "Monday 11 January 2027: temperature 34.50 \u00b0C recorded",
         true,
         {2027, 1, 11},
         34.5,
         0,
         false},
        {{"--date", "2026-12-21", "--temp", "36.4"},
         "Monday 21 December 2026: temperature 36.40 \u00b0C is recorded already; nothing changed",
         false,
         {2026, 12, 21},
         36.4,
         0,
         false},
        {{"--date", "2027-01-10", "--type", "5"},
         "Sunday 10 January 2027: day type 5 recorded (replaced day type 3 (PMS))",
         true,
         {2027, 1, 10},
         -1,
         5,
         false},
        {{"--type", "1", "--date", "2026-10-24"},
         "Saturday 24 October 2026: day type 1 (CRAMPS) is recorded already; nothing changed",
         false,
         {2026, 10, 24},
         -1,
         1,
         false},
        {{"--date", "2026-12-18", "--type", "1"},  // a later start is a day-type day
         "Friday 18 December 2026: day type 1 (CRAMPS) recorded",
         true,
         {2026, 12, 18},
         -1,
         1,
         true},
        {{"--date", "2027-01-10", "--no-type"},
         "Sunday 10 January 2027: day type 3 (PMS) removed",
         true,
         {2027, 1, 10},
         -1,
         0,
         false},
        {{"--no-type"},
         "Thursday 14 January 2027 has no day type; nothing changed",
         false,
         {2027, 1, 14},
         -1,
         0,
         false},
        // The calendar's tag drops the day's reading; the temperature pass drops those of
        // the two days after a start.
        {{"--start"},
         "Thursday 14 January 2027: cycle start tagged (set aside: reading 36.70 \u00b0C on 2027-01-14)",
         true,
         {2027, 1, 14},
         StartDayMark,
         0,
         true},
        {{"--date", "2027-01-12", "--start"},
         "Tuesday 12 January 2027: cycle start tagged (set aside: reading 36.60 \u00b0C on 2027-01-13, reading 36.70 "
         "\u00b0C on 2027-01-14)",
         true,
         {2027, 1, 13},
         0.0,
         0,
         false},
        {{"--date", "2026-12-18", "--start"},
         "Friday 18 December 2026 is a cycle start already; nothing changed",
         false,
         {2026, 12, 18},
         StartDayMark,
         0,
         true},
        {{"--date", "2026-12-18", "--no-start"},
         "Friday 18 December 2026: cycle start removed",
         true,
         {2026, 12, 18},
         0.0,
         0,
         false},
        // The first start gone, its cycle's records are on no pass any more.
        {{"--date", "2026-10-23", "--no-start"},
         "Friday 23 October 2026: cycle start removed (set aside: day type 1 on 2026-10-24, reading 36.30 \u00b0C on "
         "2026-10-26, reading 36.80 \u00b0C on 2026-11-10)",
         true,
         {2026, 10, 26},
         0.0,
         0,
         false},
        {{"--date", "2026-12-17", "--no-start"},
         "Thursday 17 December 2026 is no cycle start; nothing changed",
         false,
         {2026, 12, 17},
         0.0,
         0,
         false},
        {{"--create", "--date", "2027-01-13", "--temp", "36.6"},
         "Wednesday 13 January 2027: temperature 36.60 \u00b0C is recorded already; nothing changed",
         false,
         {2027, 1, 13},
         36.6,
         0,
         false},  // Days counted back from today.
        {{"--date", "-2", "--temp", "98.2"},
         "Tuesday 12 January 2027: temperature 98.20 \u00b0F recorded",
         true,
         {2027, 1, 12},
         98.2,
         0,
         false},
        {{"--date", "2027-01-13", "--no-temp"},
         "Wednesday 13 January 2027: temperature 36.60 \u00b0C removed",
         true,
         {2027, 1, 13},
         0.0,
         0,
         false},
        {{"--date", "2027-01-12", "--no-temp"},
         "Tuesday 12 January 2027 has no reading; nothing changed",
         false,
         {2027, 1, 12},
         0.0,
         0,
         false},
        {{"--date=yesterday", "--temp", "36.6"},
         "Wednesday 13 January 2027: temperature 36.60 \u00b0C is recorded already; nothing changed",
         false,
         {2027, 1, 13},
         36.6,
         0,
         false},
        {{"--temp", "36.55", "--date", "today"},
         "Thursday 14 January 2027: temperature 36.55 \u00b0C recorded (replaced 36.70 \u00b0C)",
         true,
         {2027, 1, 14},
         36.55,
         0,
         false},
        {{"--date", "-27", "--start"},
         "Friday 18 December 2026 is a cycle start already; nothing changed",
         false,
         {2026, 12, 18},
         -1,
         0,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        MakeFile("cycles", {{2026, 10, 23}, {2026, 11, 20}, {2026, 12, 18}});
        const FileState before = StateOf("cycles.DAT");
        std::vector<const char*> arguments = {"cycles"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        Ran ran = RunAdd(arguments);
        EXPECT_EQ(ran.code, 0) << ran.err;
        EXPECT_EQ(ran.err, "");
        std::vector<std::string> lines = Lines(ran.out);
        ASSERT_GE(lines.size(), 2u) << ran.out;
        EXPECT_EQ(lines[0], InTheLocale(c.told));
        EXPECT_EQ(ran.out.substr(lines[0].size() + 1), NextStartOf("cycles") + "\n");
        EXPECT_EQ(StateOf("cycles.DAT") == before, !c.saved);

        // The file, loaded as the program loads it, holds the change and nothing else.
        Load("cycles");
        if (c.reading >= 0) {
            EXPECT_EQ(TemperatureOn(c.day), c.reading);
        }
        EXPECT_EQ(DayTypeOn(c.day), c.type);
        EXPECT_EQ(Data.CycleStart(c.day.day, ColumnOfDate(c.day)) == 1, c.start);
        EXPECT_EQ(TemperatureOn({2026, 12, 19}), 36.20);  // a record already off the passes stays
    }
}

// cycles.DAT expects its next start on Friday 15 January 2027 (18 December plus 28 days):
// that day is not yet late, the days after it are.
// A tag on the wrong day sets aside the readings it takes the place of; taking the tag
// back brings them back, and the file is again what it was before the tag.
TEST_F(AddCommandTest, ATagTakenBackBringsBackWhatItSetAside) {
    const std::string before = FileBytes("cycles.DAT");
    Ran tagged = RunAdd({"cycles", "--date", "2027-01-12", "--start"});
    ASSERT_EQ(tagged.code, 0) << tagged.err;
    const std::string withTag = FileBytes("cycles.DAT");
    EXPECT_NE(withTag.find("Readings set aside by Lunavue.\r\n 1 / 13 / 2027 =  36.60\r\n 1 / 14 / 2027 =  36.70\r\n0\r\n"),
              std::string::npos)
        << withTag;
    Ran untagged = RunAdd({"cycles", "--date", "2027-01-12", "--no-start"});
    ASSERT_EQ(untagged.code, 0) << untagged.err;
    EXPECT_EQ(Lines(untagged.out)[0],
              InTheLocale("Tuesday 12 January 2027: cycle start removed (brought back: reading 36.60 \u00b0C on "
                          "2027-01-13, reading 36.70 \u00b0C on 2027-01-14)"));
    EXPECT_EQ(FileBytes("cycles.DAT"), before);
}

// With one start only, the start is moved by taking it away and tagging the right day:
// in between the file keeps every reading, set aside, and the tag brings them back.
TEST_F(AddCommandTest, TheOnlyStartIsMovedWithoutLosingAReading) {
    MakeFile("single", {{2026, 12, 18}});
    ASSERT_EQ(RunAdd({"single", "--date", "2026-12-24", "--temp", "36.45"}).code, 0);
    Ran removed = RunAdd({"single", "--date", "2026-12-18", "--no-start"});
    ASSERT_EQ(removed.code, 0) << removed.err;
    EXPECT_EQ(Lines(removed.out)[0],
              "Friday 18 December 2026: cycle start removed (set aside: 4 readings and 2 day types of days that no "
              "longer take them)");
    ASSERT_EQ(LoadRecordsFile("single").outcome, LoadStatus::Loaded);
    EXPECT_FALSE(Data.HaveCycleData);
    EXPECT_EQ(HistoryOfRecords().asideReadings.size(), 4u);

    Ran moved = RunAdd({"single", "--date", "2026-12-20", "--start"});
    ASSERT_EQ(moved.code, 0) << moved.err;
    EXPECT_EQ(Lines(moved.out)[0],
              InTheLocale("Sunday 20 December 2026: cycle start tagged (brought back: reading 36.45 \u00b0C on "
                          "2026-12-24, day type 3 on 2027-01-10, reading 36.60 \u00b0C on 2027-01-13, reading "
                          "36.70 \u00b0C on 2027-01-14)"));
    Load("single");
    EXPECT_EQ(Data.CycleStart(20, ColumnOfDate({2026, 12, 20})), 1);
    EXPECT_EQ(Data.CycleStart(18, ColumnOfDate({2026, 12, 18})), 0);
    // From the fourth day of the moved cycle on, the days take their readings again.
    EXPECT_EQ(TemperatureOn({2026, 12, 24}), 36.45);
    EXPECT_EQ(TemperatureOn({2027, 1, 13}), 36.60);
    EXPECT_EQ(TemperatureOn({2027, 1, 14}), 36.70);
    EXPECT_EQ(DayTypeOn({2027, 1, 10}), 3);
    // The second day of the moved cycle takes none: its reading stays set aside, not lost.
    EXPECT_EQ(TemperatureOn({2026, 12, 21}), 0.0);
    const RecordsHistory history = HistoryOfRecords();
    ASSERT_EQ(history.asideReadings.size(), 1u);
    EXPECT_EQ(IsoDate(history.asideReadings[0].date), "2026-12-21");
    ASSERT_EQ(history.asideDayTypes.size(), 1u);
    EXPECT_EQ(IsoDate(history.asideDayTypes[0].date), "2026-12-19");
}

// Two cycles of 28 days alike put the range 7 days either side of the 15th (a spread of
// 3 days with the weight of one cycle against none of her own: sqrt(9 / 2) x t(0.95, 2)
// 2.92 x sqrt(1.5) = 7.59): past the expected day the start is not late until the 23rd.
TEST_F(AddCommandTest, AStartPastItsExpectedDayIsToldAfterTheNextStartAndLateAfterTheRange) {
    struct Case {
        Int16 day;
        const char* overdue;  // the line after the next start's; nullptr for none
    } cases[] = {
        {14, nullptr},
        {15, nullptr},
        {16, "The next start is 1 day past the expected day, Friday 15 January 2027, inside the 90 % range to "
             "Friday 22 January 2027"},
        {22, "The next start is 7 days past the expected day, Friday 15 January 2027, inside the 90 % range to "
             "Friday 22 January 2027"},
        {23, "The next start is late by 1 day: its 90 % range ended Friday 22 January 2027 (expected Friday 15 "
             "January 2027)"},
        {27, "The next start is late by 5 days: its 90 % range ended Friday 22 January 2027 (expected Friday 15 "
             "January 2027)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.day);
        SetStoreDay(c.day, 1, 2027);
        Ran ran = RunAdd({"cycles", "--type", "2"});
        ASSERT_EQ(ran.code, 0) << ran.err;
        std::vector<std::string> lines = Lines(ran.out);
        ASSERT_EQ(lines.size(), c.overdue == nullptr ? 2u : 3u) << ran.out;
        EXPECT_EQ(lines[1], "Next start by the calendar method: Friday 15 January 2027, 90 % range 8 to 22 January 2027");
        if (c.overdue != nullptr) {
            EXPECT_EQ(lines[2], c.overdue);
        }
    }
}

// 5 January has neither a reading nor a type in the fixture, so the first command records and only
// the second has something to replace.
TEST_F(AddCommandTest, ASecondAddForTheSameDayAndKindReplacesTheFirst) {
    const struct {
        std::vector<const char*> first, second;
        const char* told;
        const char* line;  // the file's one line for the day
    } cases[] = {
        {{"cycles", "--date", "2027-01-05", "--temp", "36.40"},
         {"cycles", "--date", "2027-01-05", "--temp", "36.45"},
         "Tuesday 5 January 2027: temperature 36.45 \u00b0C recorded (replaced 36.40 \u00b0C)",
         " 1 /  5 / 2027 =  36.45\r\n"},
        {{"cycles", "--date", "2027-01-05", "--type", "2"},
         {"cycles", "--date", "2027-01-05", "--type", "3"},
         "Tuesday 5 January 2027: day type 3 (PMS) recorded (replaced day type 2)",
         " 1 /  5 / 2027 =  3\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.told);
        MakeFile("cycles", {{2026, 10, 23}, {2026, 11, 20}, {2026, 12, 18}});
        ASSERT_EQ(RunAdd(c.first).code, 0);
        Ran second = RunAdd(c.second);
        ASSERT_EQ(second.code, 0) << second.err;
        EXPECT_EQ(Lines(second.out).at(0), InTheLocale(c.told));
        const std::string text = FileBytes("cycles.DAT");
        // The date is searched for in the padded form the file uses. As each row works with one
        // kind of record, the day can stand in only one of the file's lists.
        size_t at = text.find(" 1 /  5 / 2027");
        // Stops here when the date is missing, since substr throws for a position beyond the end.
        ASSERT_NE(at, std::string::npos);
        EXPECT_EQ(text.substr(at, std::string(c.line).size()), c.line);
        // Searching on from one character after the first hit finds a second line for the day,
        // which would mean the old record was kept beside the new one.
        EXPECT_EQ(text.find(" 1 /  5 / 2027", at + 1), std::string::npos) << "one line for the day";
    }
}

TEST_F(AddCommandTest, CreateStartsAFileForItsOwnerOnlyAndOtherwiseLoadsTheFileThere) {
    // With this mask a file opened with the usual mode 0666 would come out as 0644. Finding 0600
    // below shows that the command itself keeps others out. The mask belongs to the whole process
    // and is put back straight after the run.
    mode_t previous = umask(022);
    Ran ran = RunAdd({"fresh", "--create", "--date", "2027-01-02", "--start"});
    umask(previous);
    ASSERT_EQ(ran.code, 0) << ran.err;
    EXPECT_EQ(ran.out,
              "Saturday 2 January 2027: cycle start tagged\n"
              "Next start by the calendar method: more cycles are needed (two starts at least)\n");
    struct stat status {};
    ASSERT_EQ(stat("fresh.DAT", &status), 0);
    // The mask 0777 cuts off the bits for the kind of file and leaves the permissions.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    // Compares the file byte for byte. The first number counts complete cycles and not starts: it
    // is 0 above a single date here, and 1 above the two dates of future.DAT.
    EXPECT_EQ(FileBytes("fresh.DAT"),
              "Cycle beginning dates. Num of cycles followed by list.\r\n0\r\n 1 /  2 / 2027\r\n"
              "Temperatures for days between cycles.\r\n0\r\n"
              "The five different day types.\r\n\r\n\r\n\r\n\r\n\r\n"
              "The days that have been categorized\r\n0\r\n");

    // The same name again: the file is there and is changed like any other.
    ran = RunAdd({"fresh", "--create", "--date", "2027-01-05", "--temp", "36.5"});
    ASSERT_EQ(ran.code, 0) << ran.err;
    Load("fresh");
    // 5 January is day 4 of the cycle begun on the 2nd, the first day that takes a reading.
    EXPECT_EQ(TemperatureOn({2027, 1, 5}), 36.5);
    // The start from the first command is still there, so --create did not begin the file anew.
    EXPECT_EQ(TemperatureOn({2027, 1, 2}), StartDayMark);
    // A change that changes nothing makes no file.
    ran = RunAdd({"empty", "--create", "--no-type"});
    EXPECT_EQ(ran.code, 0);
    EXPECT_EQ(Lines(ran.out).at(0), "Thursday 14 January 2027 has no day type; nothing changed; no file was made");
    // The path is relative, so this looks in the folder the test runs in, the same one where the
    // command would have made the file.
    EXPECT_FALSE(std::filesystem::exists("empty.DAT"));
}

// Of the spellings a load accepts, the one found is the one replaced: a save of the bare
// name would write NAME.DAT beside it, and the next load would find the old file again.
TEST_F(AddCommandTest, TheFileReadIsTheFileReplaced) {
    // The command is given "cycles" and has to find this spelling by itself. Neither of the two
    // other spellings may appear beside it.
    std::filesystem::rename("cycles.DAT", "Cycles.dat");
    Ran ran = RunAdd({"cycles", "--date", "2027-01-05", "--temp", "36.5"});
    ASSERT_EQ(ran.code, 0) << ran.err;
    EXPECT_FALSE(std::filesystem::exists("cycles.DAT"));
    EXPECT_FALSE(std::filesystem::exists("cycles.dat"));
    Load("Cycles.dat");
    EXPECT_EQ(TemperatureOn({2027, 1, 5}), 36.5);

    // A name with an ending of its own is taken as it stands. The file still holds the reading of
    // 5 January, so finding it again at the end shows that this file was read and saved, with the
    // new reading added.
    std::filesystem::rename("Cycles.dat", "records.txt");
    ASSERT_EQ(RunAdd({"records.txt", "--date", "2027-01-06", "--temp", "36.6"}).code, 0);
    Load("records.txt");
    EXPECT_EQ(TemperatureOn({2027, 1, 6}), 36.6);
    EXPECT_EQ(TemperatureOn({2027, 1, 5}), 36.5);
}

// The command takes a reading exactly when the calendar's temperature field would keep
// the same text, and keeps the same value.
TEST_F(AddCommandTest, TheCommandTakesTheReadingsTheTemperatureFieldTakes) {
    const char* texts[] = {"36.6",  "34.5",   "34.49",  "40.4",   "40.49", "40.5", "94.5", "94.49",
                           "104.4", "104.49", "104.5",  "36",     "95",    "100",  "36.",  ".5",
                           "36.6.", "70",     "36.666", "0036.5", "3",     "99.99"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        // The cell serves only as a place for the field to write to. It is set again for each text
        // so that no value from the round before is left in it.
        Data.Temperature(13, 24) = ReadingDue;
        // The typed text ends with a carriage return to enter it. If the field accepts it,
        // ReadTemperature comes back and the outcome is Returned; any other outcome counts as a
        // refusal.
        Outcome typed = Run(Keys(std::string(text) + "\r"), [] {
            ReadTemperature(Data.Temperature(13, 24), 1, 22, 15);
            return 0;
        });
        // Has to be copied before MakeFile below, which replaces the whole of Data.
        const double kept = Data.Temperature(13, 24);
        const bool fieldTakesIt = typed == Outcome::Returned;

        MakeFile("cycles", {{2026, 10, 23}, {2026, 11, 20}, {2026, 12, 18}});
        Ran ran = RunAdd({"cycles", "--date", "2027-01-13", "--temp", text});
        // For 36.6 the fixture already holds that value on 13 January. The command then says so
        // and still ends with 0, so the comparison holds for that text too.
        EXPECT_EQ(ran.code == 0, fieldTakesIt) << ran.err;
        if (!fieldTakesIt) continue;
        Load("cycles");
        char written[16];
        std::snprintf(written, sizeof written, "%.2f", kept);
        // The file keeps two decimals, so the value loaded is compared with the kept one after the
        // same rounding: 36.666 would be written as 36.67 and could not equal the number typed.
        EXPECT_EQ(TemperatureOn({2027, 1, 13}), std::stod(written));
        // The scale expected follows from the number alone: above 40 it is F, otherwise C. Thus
        // 99.99 is told in °F and 36.60 in °C.
        EXPECT_NE(Lines(ran.out).at(0).find(std::string(written) + " " + Degree + (kept > 40 ? "F" : "C")),
                  std::string::npos);
    }
}

// cycles.DAT cut before its day types: a save would write what was read, and the day
// types would be gone for good. Without --force it stays as it is; --force saves what
// was read, but still not over lines the load skipped.
TEST_F(AddCommandTest, AFileThatEndsEarlyIsSavedOnlyWithForce) {
    const std::string whole = FileBytes("cycles.DAT");
    const std::string cut = whole.substr(0, whole.find("The days that have been categorized"));
    std::string cutWithFuture = cut;
    cutWithFuture.replace(cutWithFuture.find("Temperatures"), 0, " 3 /  1 / 2027\r\n");  // after this month
    cutWithFuture.replace(cutWithFuture.find("\r\n") + 2, 1, "3");                       // the count with it
    const char* endsEarly =
        "lunavue add: cycles ends early, before the day types; nothing was changed. Mend the file, or give --force "
        "to save the records that were read.\n";
    struct Case {
        const std::string& file;
        bool force;
        const char* told;
    } cases[] = {
        {cut, false, endsEarly},
        {cutWithFuture, false, endsEarly},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.told);
        WriteFile("cycles.DAT", c.file);
        SetOldTime("cycles.DAT");
        const FileState before = StateOf("cycles.DAT");
        std::vector<const char*> arguments = {"cycles", "--date", "2027-01-05", "--temp", "36.5"};
        if (c.force) arguments.push_back("--force");
        Ran ran = RunAdd(arguments);
        EXPECT_EQ(ran.code, 1);
        EXPECT_EQ(ran.out, "");
        EXPECT_EQ(ran.err, c.told);
        EXPECT_TRUE(StateOf("cycles.DAT") == before);
    }

    // With --force the start after this month is named, and kept by the save as it was.
    WriteFile("cycles.DAT", cutWithFuture);
    Ran forced = RunAdd({"cycles", "--force", "--date", "2027-01-05", "--temp", "36.5"});
    ASSERT_EQ(forced.code, 0) << forced.err;
    EXPECT_EQ(forced.err,
              "lunavue add: cycles: line 6 \" 3 /  1 / 2027\" is kept in the file as it is, not counted: its month "
              "lies after the current month\n");
    EXPECT_NE(FileBytes("cycles.DAT").find("12 / 18 / 2026\r\n 3 /  1 / 2027\r\nTemperatures"), std::string::npos);

    WriteFile("cycles.DAT", cut);
    Ran ran = RunAdd({"cycles", "--force", "--date", "2027-01-05", "--temp", "36.5"});
    ASSERT_EQ(ran.code, 0) << ran.err;
    EXPECT_EQ(ran.err, "");
    Load("cycles");  // whole again, with what was read and the change
    EXPECT_EQ(TemperatureOn({2027, 1, 5}), 36.5);
    EXPECT_EQ(TemperatureOn({2026, 12, 21}), 36.40);
    EXPECT_EQ(Data.Description[1].View(), "CRAMPS");
    EXPECT_EQ(DayTypeOn({2027, 1, 10}), 0);
}

// Notes she wrote after the last section, in line ends of her own, come back after the
// changed records as they were.
TEST_F(AddCommandTest, TextAfterTheLastSectionIsSavedBackAsItWas) {
    const std::string notes = "\r\nNotes:\nspotting on the 3rd\r\n\tasked Dr. K, \xc3\xa9t\xc3\xa9\r\nno line end";
    const std::string plain = FileBytes("cycles.DAT");
    WriteFile("plain.DAT", plain);
    WriteFile("cycles.DAT", plain + notes);
    for (const char* name : {"plain", "cycles"}) {
        Ran ran = RunAdd({name, "--date", "2027-01-05", "--temp", "36.5"});
        ASSERT_EQ(ran.code, 0) << ran.err;
        EXPECT_EQ(ran.err, "");
    }
    ASSERT_NE(FileBytes("plain.DAT"), plain);
    EXPECT_EQ(FileBytes("cycles.DAT"), FileBytes("plain.DAT") + notes);
}

TEST_F(AddCommandTest, HelpPrintsTheUsageAndTheTableNamesTheCommand) {
    Ran ran = RunAdd({"--help"});
    EXPECT_EQ(ran.code, 0);
    EXPECT_EQ(ran.err, "");
    EXPECT_EQ(ran.out.rfind("Usage: lunavue add [NAME] [--date DAY] [--create] CHANGE\n", 0), 0u);
    for (const char* option : {"--temp VALUE", "--start", "--no-start", "--type N", "--no-type", "--create", "--force"})
        EXPECT_NE(ran.out.find(option), std::string::npos) << option;
    const FileState before = StateOf("cycles.DAT");
    ran = RunAdd({"cycles", "--start", "--help"});  // help wins, and nothing is changed
    EXPECT_EQ(ran.code, 0);
    EXPECT_EQ(ran.out.rfind("Usage: lunavue add", 0), 0u);
    EXPECT_TRUE(StateOf("cycles.DAT") == before);
    EXPECT_EQ(ran.out.rfind("Usage: lunavue " + std::string(FindCommand("add")->synopsis) + "\n", 0), 0u);
}
}  // namespace
