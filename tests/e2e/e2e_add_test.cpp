// The morning's command against the screens: the same week of readings, a start and day
// types recorded once with `lunavue add` and once typed on the calendar's passes must
// leave the same data file and show the same calendars and results.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/e2e_terminal.h"

namespace {
using namespace std::chrono_literals;

// Thursday 14 January 2027. The sample written today has its latest start on 21 December
// and readings up to today, so a start today closes a cycle of 24 days.
constexpr const char* Today = "2027-01-14 09:00:00";
constexpr const char* EnterKey = "\r";
constexpr const char* Erase = "\b\b\b\b\b\b";  // more than any field holds
constexpr const char* UpKey = "\x1b[A";
constexpr const char* DownKey = "\x1b[B";
constexpr const char* RightKey = "\x1b[C";
constexpr const char* LeftKey = "\x1b[D";
constexpr const char* CtrlQ = "\x11";
constexpr const char* CtrlP = "\x10";
constexpr const char* CtrlN = "\x0e";
// The load at start-up shows its message for five seconds before the menu returns.
constexpr Milliseconds LoadTimeout{5000 + 5000};

struct Reading {
    const char* date;
    const char* typed;
};
// In the order the calendar's cursor meets them (see TypeTheReadings). 8 January is in
// Fahrenheit; 7 January is recorded twice by the command, the second correcting the first.
const Reading Readings[] = {
    {"2027-01-07", "36.45"}, {"2027-01-08", "97.9"},  {"2027-01-09", "36.5"}, {"2027-01-10", "36.62"},
    {"2027-01-11", "36.7"},  {"2027-01-12", "36.85"}, {"2027-01-13", "36.9"},
};

std::string Repeated(const char* key, int times) {
    std::string keys;
    for (int i = 0; i < times; ++i) keys += key;
    return keys;
}

// Character, background and intensity of every cell of the rows, one line per row.
std::string Cells(const PtySession& session, int firstRow, int lastRow) {
    std::string cells;
    for (int row = firstRow; row <= lastRow; ++row) {
        for (int column = 1; column <= 80; ++column) {
            cells += session.CharAt(column, row);
            cells += static_cast<char>('0' + session.Background(column, row));
            cells += session.Bright(column, row) ? '*' : '.';
        }
        cells += '\n';
    }
    return cells;
}

// From the start pages to the menu, with the data file named at start-up loaded.
::testing::AssertionResult StartWithFileLoaded(PtySession& session) {
    if (!session.Start()) return ::testing::AssertionFailure() << "the program did not start";
    if (!session.PassStartPages()) return ::testing::AssertionFailure() << session.ScreenText();
    if (!session.WaitForRow(24, "  File has been retrieved successfully."))
        return ::testing::AssertionFailure() << session.ScreenText();
    if (!session.WaitUntil([&] { return session.RowText(24).empty(); }, LoadTimeout))
        return ::testing::AssertionFailure() << session.ScreenText();
    return ::testing::AssertionSuccess();
}

// What the screens show of the records: the temperature pass, the day-type pass (rows 1
// to 20, the calendar without the status lines under it) and the whole results screen.
struct Shown {
    std::string temperatures;
    std::string dayTypes;
    std::string results;
};

// The week of readings on the temperature pass, whose cursor starts on today: up to
// Thursday the 7th, right to Saturday the 9th, down to the 16th and left along that line
// to Sunday the 10th, then right to Wednesday the 13th. Each field first offers the
// sample's reading, which is erased.
std::string TypeTheReadings() {
    const char* moves[] = {UpKey, RightKey, RightKey, nullptr, RightKey, RightKey, RightKey};
    std::string keys;
    for (size_t i = 0; i < std::size(Readings); ++i) {
        keys += moves[i] != nullptr ? moves[i] : DownKey + Repeated(LeftKey, 6);
        keys += std::string(EnterKey) + Erase + Readings[i].typed + EnterKey;
    }
    return keys;
}

const char* const MonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                  "July",    "August",   "September", "October", "November", "December"};

// "Next start by the calendar method: Thursday 11 February 2027, 90 % range ..." as the
// results screen begins its row: "2/11 +- ", its spread of the average after it.
std::string AsResultsRow(const std::string& line) {
    std::istringstream words(line.substr(line.find(':') + 1));
    std::string weekday, day, month;
    words >> weekday >> day >> month;
    int number = 0;
    for (int i = 0; i < 12; ++i)
        if (month == MonthNames[i]) number = i + 1;
    return "Probable beginning of next cycle :     " + std::to_string(number) + "/" + day + " +- ";
}

TEST(AddCommand, RecordsShowOnTheCalendarsAndInTheResultsAsIfTypedOnTheScreens) {
    // The commands, under the same date as the sample they change.
    std::string script =
        "set -e; L=\"$0\"; \"$L\" --sample try > sample.log; cp try.DAT screens.DAT; cp try.DAT sample.DAT; "
        "exec > add.log 2> add.err; \"$L\" add try --date 2027-01-07 --temp 36.40; ";
    for (const Reading& reading : Readings)
        script += std::string("\"$L\" add try --date ") + reading.date + " --temp " + reading.typed + "; ";
    script += "\"$L\" add try --start; \"$L\" add try --type 4; \"$L\" add try --date 2027-01-12 --type 1";
    SessionOptions options;
    options.date = Today;
    options.command = {"/bin/bash", "-c", script, LUNAVUE_BINARY};
    PtySession commands(options);
    ASSERT_TRUE(commands.Start());
    ASSERT_EQ(commands.WaitForExit(), 0) << ReadFileBytes(commands.Directory() / "add.err");
    const std::string added = ReadFileBytes(commands.Directory() / "try.DAT");
    const std::string sample = ReadFileBytes(commands.Directory() / "sample.DAT");
    const std::string log = ReadFileBytes(commands.Directory() / "add.log");
    EXPECT_EQ(ReadFileBytes(commands.Directory() / "add.err"), "");
    ASSERT_NE(added, sample);

    std::vector<std::string> lines;
    std::istringstream split(log);
    for (std::string line; std::getline(split, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 2 * (std::size(Readings) + 4)) << log;
    EXPECT_EQ(lines[2], "Thursday 7 January 2027: temperature 36.45 \u00b0C recorded (replaced 36.40 \u00b0C)");
    EXPECT_EQ(lines[4], "Friday 8 January 2027: temperature 97.90 \u00b0F recorded (replaced 36.88 \u00b0C)");
    EXPECT_EQ(lines[16], "Thursday 14 January 2027: cycle start tagged (set aside: reading 36.94 \u00b0C on 2027-01-14)");
    EXPECT_EQ(lines[18], "Thursday 14 January 2027: day type 4 (HEADACHE) recorded");
    EXPECT_EQ(lines[20], "Tuesday 12 January 2027: day type 1 (CRAMPS) recorded (replaced day type 3 (PMS))");
    const std::string nextStart = lines.back();

    // The same changes typed on the screens, on a copy of the same sample.
    Shown typed;
    SessionOptions screens;
    screens.date = Today;
    screens.extraFiles.emplace_back("screens.DAT", sample);
    screens.command = {LUNAVUE_BINARY, "screens"};
    PtySession onScreens(screens);
    ASSERT_TRUE(StartWithFileLoaded(onScreens));
    onScreens.Send("R");
    ASSERT_TRUE(onScreens.WaitForText("tag/untag day")) << onScreens.ScreenText();
    const ScreenPosition today = onScreens.Cursor();
    onScreens.Send(EnterKey);
    ASSERT_TRUE(onScreens.WaitUntil([&] { return onScreens.Background(today.column, today.row) == 4; }))
        << onScreens.ScreenText();
    onScreens.Send(CtrlQ);
    ASSERT_TRUE(onScreens.WaitForText("Do you have complete information")) << onScreens.ScreenText();
    onScreens.Send("y");
    ASSERT_TRUE(onScreens.WaitForText("enter temp.")) << onScreens.ScreenText();
    onScreens.Send(TypeTheReadings());
    ASSERT_TRUE(onScreens.WaitForRow(22, "  Temperature on 1/13 : 36.9 \u00b0C")) << onScreens.ScreenText();
    onScreens.Settle();
    typed.temperatures = Cells(onScreens, 1, 20);
    onScreens.Send(CtrlQ);
    ASSERT_TRUE(onScreens.WaitForText("Do you wish to categorize")) << onScreens.ScreenText();
    onScreens.Send("y");
    ASSERT_TRUE(onScreens.WaitForText("DESCRIPTIONS:")) << onScreens.ScreenText();
    onScreens.Send(std::string(EnterKey) + Erase + "4" + EnterKey + LeftKey + LeftKey + EnterKey + Erase + "1" +
                   EnterKey);
    ASSERT_TRUE(onScreens.WaitForText("1/12/2027 is categorized as : CRAMPS")) << onScreens.ScreenText();
    // A start day given a type shows the type's colour until the calendar is drawn
    // again, then the red of the start, as any loaded file shows it: the page before
    // and back draws it again (the cursor lands on the 1st).
    onScreens.Send(std::string(CtrlP) + CtrlN);
    ASSERT_TRUE(onScreens.WaitForText("1/1/2027 is categorized as : FELT GOOD")) << onScreens.ScreenText();
    onScreens.Settle();
    typed.dayTypes = Cells(onScreens, 1, 20);
    onScreens.Send(CtrlQ);
    ASSERT_TRUE(onScreens.WaitForText("Do you want to save your data on the disc ?")) << onScreens.ScreenText();
    onScreens.Send("y");
    ASSERT_TRUE(onScreens.WaitForText("Filename:")) << onScreens.ScreenText();
    onScreens.Send("screens\r");
    ASSERT_TRUE(onScreens.WaitForRow(22, "   >")) << onScreens.ScreenText();
    onScreens.Send("P");
    ASSERT_TRUE(onScreens.WaitForText("Questions adressed")) << onScreens.ScreenText();
    ASSERT_TRUE(onScreens.WaitForText("Pot. fertile phase")) << onScreens.ScreenText();
    onScreens.Settle();
    typed.results = Cells(onScreens, 1, 25);
    EXPECT_EQ(onScreens.RowText(24).substr(0, AsResultsRow(nextStart).size()), AsResultsRow(nextStart)) << nextStart;
    onScreens.Send("q");
    EXPECT_EQ(onScreens.WaitForExit(), 0);

    // The strongest check first: the file the screens saved is the file the commands saved.
    EXPECT_EQ(ReadFileBytes(onScreens.Directory() / "screens.DAT"), added);

    // And the command's file, loaded, shows on every screen what the typing showed.
    SessionOptions loaded;
    loaded.date = Today;
    loaded.extraFiles.emplace_back("try.DAT", added);
    loaded.command = {LUNAVUE_BINARY, "try"};
    PtySession fromCommands(loaded);
    ASSERT_TRUE(StartWithFileLoaded(fromCommands));
    fromCommands.Send("R");
    ASSERT_TRUE(fromCommands.WaitForText("tag/untag day")) << fromCommands.ScreenText();
    fromCommands.Send(CtrlQ);
    ASSERT_TRUE(fromCommands.WaitForText("Do you have complete information")) << fromCommands.ScreenText();
    fromCommands.Send("y");
    ASSERT_TRUE(fromCommands.WaitForText("enter temp.")) << fromCommands.ScreenText();
    fromCommands.Settle();
    EXPECT_EQ(Cells(fromCommands, 1, 20), typed.temperatures);
    // The corrected reading, on the status line the cursor's day shows.
    fromCommands.Send(UpKey);
    ASSERT_TRUE(fromCommands.WaitForRow(22, "  Temperature on 1/7 : 36.5 \u00b0C")) << fromCommands.ScreenText();
    fromCommands.Send(CtrlQ);
    ASSERT_TRUE(fromCommands.WaitForText("Do you wish to categorize")) << fromCommands.ScreenText();
    fromCommands.Send("y");
    ASSERT_TRUE(fromCommands.WaitForText("DESCRIPTIONS:")) << fromCommands.ScreenText();
    fromCommands.Settle();
    EXPECT_EQ(Cells(fromCommands, 1, 20), typed.dayTypes);
    fromCommands.Send(CtrlQ);
    ASSERT_TRUE(fromCommands.WaitForText("Do you want to save your data on the disc ?")) << fromCommands.ScreenText();
    fromCommands.Send("n");
    ASSERT_TRUE(fromCommands.WaitForRow(22, "   >")) << fromCommands.ScreenText();
    fromCommands.Send("P");
    ASSERT_TRUE(fromCommands.WaitForText("Pot. fertile phase")) << fromCommands.ScreenText();
    fromCommands.Settle();
    EXPECT_EQ(Cells(fromCommands, 1, 25), typed.results);
    fromCommands.Send("q");
    EXPECT_EQ(fromCommands.WaitForExit(), 0);
}
}  // namespace

namespace {
// Days counted back from the date the program sees, and its error's example that date.
TEST(AddCommand, DatesCountBackFromTodayAndTheExampleIsToday) {
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
        std::string told;  // the start of standard output for 0, of standard error else
    } cases[] = {
        {{"--date", "-2", "--temp", "36.55"}, 0, "Tuesday 22 December 2026: temperature 36.55 \u00b0C recorded\n"},
        {{"--date=-2", "--temp", "36.55"}, 0, "Tuesday 22 December 2026: temperature 36.55 \u00b0C recorded\n"},
        {{"--temp", "36.6", "--date", "yesterday"}, 0, "Wednesday 23 December 2026: temperature 36.60 \u00b0C recorded"},
        {{"--date", "today", "--type", "2"}, 0, "Thursday 24 December 2026: day type 2"},
        {{"--date", "-0", "--no-type"}, 0, "Thursday 24 December 2026"},
        {{"--date", "24.12.", "--no-type"},
         1,
         "lunavue add: --date 24.12.: no such date; write it YYYY-MM-DD, as 2026-12-24 for today, or today, yesterday "
         "or -N for N days ago\n"},
        {{"--date", "-800", "--no-type"}, 1, "lunavue add: Tuesday 15 October 2024 lies before the 24 months"},
        {{"--date"}, 2, "lunavue add: --date needs a day: YYYY-MM-DD, today, yesterday or -N; try 'lunavue add --help'\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        SessionOptions options;
        options.date = "2026-12-24 09:00:00";
        options.extraFiles = {{"SAMPLE.DAT", ReadFileBytes(std::filesystem::path(SAMPLES_DIR) / "SAMPLE.DAT")}};
        std::vector<std::string> arguments = {"add", "SAMPLE"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        CommandRun run = RunCommand(options, arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_EQ((c.exitCode == 0 ? run.out : run.err).rfind(c.told, 0), 0u) << run.out << run.err;
    }
}
}  // namespace
