// lunavue export: its answers on the command line, and a calendar whose dates are the
// dates the results screen shows for the same records on the same day.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <map>
#include <string>

#include "tests/e2e/e2e_terminal.h"

namespace {
using namespace std::chrono_literals;

// Both tests give this to the program as its clock. The sample's latest tagged start, 18 December,
// lies four days before it, and estimates for the coming cycle can run into the next year.
constexpr const char* Today = "2026-12-22 09:00:00";

// The number under the first heading counts cycles, not dates: 0 with one date below it means a
// start with no second start to close the cycle. The export then ends with status 1.
const std::string OneStartOnly =
    "Cycle beginning dates. Num of cycles followed by list.\r\n0\r\n12 / 3 / 2026\r\n"
    "Temperatures for days between cycles.\r\n0\r\nThe five different day types.\r\n\r\n\r\n\r\n\r\n\r\n"
    "The days that have been categorized\r\n0\r\n";

std::string Sample() { return ReadFileBytes(std::filesystem::path(SAMPLES_DIR) / "SAMPLE.DAT"); }

struct Ended {
    int exitCode = -1;
    std::string screen;
    // True when the terminal's modes after the exit equal those from before the start.
    bool settingsKept = false;
    std::map<std::string, std::string> files;  // the files asked for, as the run left them
    std::map<std::string, unsigned> modes;
};

// Runs the program on a pseudo-terminal until it exits by itself, so the arguments must not lead
// to a page that waits for a key. The files named in keep are read into memory, and the caller
// needs nothing from the session's directory afterwards.
Ended RunToEnd(const std::vector<std::string>& arguments, const SessionOptions& base,
               const std::vector<std::string>& keep = {}) {
    // A copy, so one set of options can serve many runs; whatever command it held is replaced
    // below.
    SessionOptions options = base;
    options.command = {LUNAVUE_BINARY};
    options.command.insert(options.command.end(), arguments.begin(), arguments.end());
    PtySession session(options);
    Ended run;
    EXPECT_TRUE(session.Start());
    // The exit comes first: only then are the screen, the modes and the files final.
    run.exitCode = session.WaitForExit();
    run.screen = session.ScreenText();
    run.settingsKept = DescribeSettings(session.TerminalSettings()) == DescribeSettings(session.InitialSettings());
    for (const std::string& name : keep) {
        std::filesystem::path path = session.Directory() / name;
        struct stat status {};
        // A file that is not there gets no entry, so count() tells a missing file from an empty
        // one.
        if (stat(path.c_str(), &status) != 0) continue;
        run.files[name] = ReadFileBytes(path);
        // The mask drops the file type and keeps the permission bits, which allows an exact
        // comparison with 0600.
        run.modes[name] = status.st_mode & 07777;
    }
    return run;
}

// Status 2 stands for a command line that is refused, 1 for a proper one whose files cannot serve,
// 0 for help or a written calendar.
TEST(Export, AnswersOnTheCommandLineWithoutTouchingTheTerminal) {
    const std::string usage = "Usage: lunavue export [NAME [OUT]] --ics|--csv [--history] [--remind DAYS]";
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
        std::vector<std::string> shown;
    } cases[] = {
        {{"--help"}, 0, {"lunavue export [NAME [OUT]] --ics|--csv [--history] [--remind DAYS]"}},
        {{"export", "--help"}, 0, {usage, "--remind DAYS", "not medical advice"}},
        {{"export", "cycles", "--ics", "-h"}, 0, {usage}},
        {{"export"}, 2, {"lunavue export: the name of a data file is missing", usage}},
        {{"export", "cycles"}, 2, {"lunavue export: a format is needed: --ics, --csv", usage}},
        {{"export", "cycles", "--xml"}, 2, {"lunavue export: unknown option --xml; try 'lunavue export --help'"}},
        {{"export", "--ics", "--remind=3", "SAMPLE", "out.ics"}, 0, {"Wrote out.ics: "}},
        {{"export", "cycles", "--ics", "--remind"}, 2, {"lunavue export: --remind takes a number of days from 0 to 30; try"}},
        {{"export", "cycles", "--ics", "--remind", "31"}, 2, {"from 0 to 30, not 31"}},
        {{"export", "cycles", "--ics", "--remind", "-1"}, 2, {"from 0 to 30, not -1"}},
        {{"export", "cycles", "--ics", "--remind", "2d"}, 2, {"from 0 to 30, not 2d"}},
        {{"export", "cycles", "--ics", "--remind", "1", "--remind", "2"}, 2, {"--remind is given once at most"}},
        {{"export", "cycles", "--ics", "a.ics", "b.ics"}, 2, {"one output file at most; this is one more: b.ics"}},
        {{"export", "cycles", "--ics", "--colour"}, 2, {"lunavue export: unknown option --colour; try"}},
        {{"export", "missing", "--ics"}, 1, {"lunavue export: missing: no such file (looked for missing.dat and"}},
        {{"export", "one", "--ics"}, 1, {"lunavue export: one: no complete cycle is recorded"}},
        {{"export", "SAMPLE", "--ics", "SAMPLE.DAT"},
         1,
         {"lunavue export: SAMPLE.DAT is left alone: it exists and is not an iCalendar file"}},
    };
    SessionOptions options;
    options.date = Today;
    options.rows = 60;  // the whole usage stays in view
    // No file called cycles is supplied: the cases naming it end at their arguments or at the
    // help.
    options.extraFiles = {{"SAMPLE.DAT", Sample()}, {"one.dat", OneStartOnly}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        // The data file is read back in each case, above all for the last one, which names it as
        // the output.
        Ended run = RunToEnd(c.arguments, options, {"SAMPLE.DAT"});
        EXPECT_EQ(run.exitCode, c.exitCode) << run.screen;
        for (const std::string& text : c.shown) EXPECT_NE(run.screen.find(text), std::string::npos) << run.screen;
        EXPECT_TRUE(run.settingsKept);
        EXPECT_EQ(run.files["SAMPLE.DAT"], Sample()) << "the data file was changed";
    }
}

// The events of a calendar: for each UID the first and the last day, "M/D" as the
// results screen writes them.
struct Days {
    std::string first, last;
};

// Turns "20261218" into "12/18", without leading zeros. The value needs its eight digits, as stoi
// throws on an empty part.
std::string ScreenDate(const std::string& value, int daysLater = 0) {
    using namespace std::chrono;
    year_month_day date{year{std::stoi(value.substr(0, 4))},
                        month{static_cast<unsigned>(std::stoi(value.substr(4, 2)))},
                        day{static_cast<unsigned>(std::stoi(value.substr(6, 2)))}};
    // Counting in sys_days carries over month and year ends: 20270101 with -1 gives "12/31".
    date = year_month_day{sys_days{date} + std::chrono::days{daysLater}};
    return std::to_string(static_cast<unsigned>(date.month())) + "/" +
           std::to_string(static_cast<unsigned>(date.day()));
}

std::map<std::string, Days> EventDays(std::string text) {
    // iCalendar folds a long line with a line break and a space; taking these out first lets each
    // property be read as one line.
    for (size_t at; (at = text.find("\r\n ")) != std::string::npos;) text.erase(at, 3);
    std::map<std::string, Days> events;
    std::string uid, start, end;
    size_t at = 0;
    while (at < text.size()) {
        size_t lineEnd = text.find("\r\n", at);
        if (lineEnd == std::string::npos) break;
        std::string line = text.substr(at, lineEnd - at);
        at = lineEnd + 2;
        if (line.rfind("UID:", 0) == 0) {
            size_t dash = line.find('-');
            // What stands between the first dash and the @ is the key; later dashes stay in it, as
            // in "start-20261218".
            uid = line.substr(dash + 1, line.find('@') - dash - 1);
        }
        if (line.rfind("DTSTART;VALUE=DATE:", 0) == 0) start = line.substr(19);
        if (line.rfind("DTEND;VALUE=DATE:", 0) == 0) end = line.substr(17);
        // DTEND names the day after the last one, hence the -1: an end of 20261219 gives "12/18".
        // A repeated UID would overwrite its entry and make the map smaller.
        if (line == "END:VEVENT") events[uid] = {ScreenDate(start), ScreenDate(end, -1)};
    }
    return events;
}

std::string Between(const Days& days) { return "btw " + days.first + " & " + days.last; }

TEST(Export, TheCalendarHoldsTheDatesOfTheResultsScreen) {
    SessionOptions options;
    options.date = Today;
    options.extraFiles = {{"SAMPLE.DAT", Sample()}};
    Ended exported =
        RunToEnd({"export", "SAMPLE", "--ics", "SAMPLE.ics", "--history", "--remind", "2"}, options, {"SAMPLE.ics"});
    ASSERT_EQ(exported.exitCode, 0) << exported.screen;
    EXPECT_NE(exported.screen.find("Wrote SAMPLE.ics: 32 events."), std::string::npos) << exported.screen;
    EXPECT_TRUE(exported.settingsKept);
    // Stops here if nothing was written, since the lookups below would quietly create an empty
    // entry.
    ASSERT_EQ(exported.files.count("SAMPLE.ics"), 1u);
    EXPECT_EQ(exported.modes["SAMPLE.ics"], 0600u);
    std::map<std::string, Days> events = EventDays(exported.files["SAMPLE.ics"]);
    // Every stamp is the moment of the export, read from the clock the program was given.
    const std::string& calendar = exported.files["SAMPLE.ics"];
    int stamps = 0;
    // The 17 characters reach through the T, and the Z stands at offset 23, after six digits of
    // time that are not compared. The ++at keeps find from returning the same stamp again.
    for (size_t at = 0; (at = calendar.find("\r\nDTSTAMP:", at)) != std::string::npos; ++at, ++stamps)
        EXPECT_EQ(calendar.substr(at + 2, 17) + calendar[at + 2 + 23], "DTSTAMP:20261222TZ") << calendar.substr(at, 40);
    // Six estimates, the window of the next start's 90 % range among them, and the
    // sample's 26 tagged starts.
    EXPECT_EQ(events.count("next-start-window"), 1u);
    EXPECT_EQ(events.size(), 32u);
    // As many stamps as map entries: no two events share a UID.
    EXPECT_EQ(stamps, 32);

    // Standard output gets the same calendar.
    Ended printed = RunToEnd({"export", "SAMPLE", "--ics"}, options);
    EXPECT_EQ(printed.exitCode, 0);
    EXPECT_NE(printed.screen.find("END:VCALENDAR"), std::string::npos) << printed.screen;

    // The session is driven by hand from here, because the results screen needs keys. The date and
    // the file are those of the export.
    options.command = {LUNAVUE_BINARY, "SAMPLE"};
    PtySession session(options);
    ASSERT_TRUE(session.Start());
    ASSERT_TRUE(session.PassStartPages()) << session.ScreenText();
    ASSERT_TRUE(session.WaitForRow(24, "  File has been retrieved successfully.")) << session.ScreenText();
    // The message has to leave row 24 before P is pressed; the results put the next start in that
    // row.
    ASSERT_TRUE(session.WaitUntil([&] { return session.RowText(24).empty(); }, 8000ms)) << session.ScreenText();
    session.Send("P");
    ASSERT_TRUE(session.WaitForText("Questions adressed")) << session.ScreenText();
    // The heading may show before the rest of the table, so the rows are read only once the output
    // has settled.
    session.Settle();

    // Rows and columns count from 1, and substr throws if the row ends before the column asked
    // for.
    auto column = [&](int row, int from, size_t length) { return session.RowText(row).substr(from - 1, length); };
    // A map reference stays valid while later lookups add entries. A missing event would give
    // empty dates, which fail against the screen.
    const Days& next = events["next-start"];
    EXPECT_EQ(next.first, next.last);
    EXPECT_EQ(column(24, 40, next.first.size() + 4), next.first + " +- ") << session.ScreenText();
    std::string calendarOvulation = Between(events["calendar-ovulation"]);
    std::string calendarFertile = Between(events["calendar-fertile"]);
    std::string temperatureOvulation = Between(events["temperature-ovulation"]);
    std::string temperatureFertile = Between(events["temperature-fertile"]);
    // Column 40 begins the calendar method and 63 the temperature method; row 23 holds ovulation,
    // row 25 the fertile phase.
    EXPECT_EQ(column(23, 40, calendarOvulation.size()), calendarOvulation) << session.ScreenText();
    EXPECT_EQ(column(25, 40, calendarFertile.size()), calendarFertile) << session.ScreenText();
    EXPECT_EQ(column(23, 63, temperatureOvulation.size()), temperatureOvulation) << session.ScreenText();
    EXPECT_EQ(column(25, 63, temperatureFertile.size()), temperatureFertile) << session.ScreenText();
    // The latest tagged start, Friday 18 December, is among the recorded starts.
    EXPECT_EQ(events.count("start-20261218"), 1u);
    session.Send("q");
    EXPECT_EQ(session.WaitForExit(), 0);
}
}  // namespace
