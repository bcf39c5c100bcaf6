// The command line: options that answer without touching the terminal, the sample they
// write, and a data file named at start-up.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/e2e_terminal.h"

namespace {
using namespace std::chrono_literals;

constexpr const char* Today = "2026-12-24 09:00:00";

struct Ended {
    int exitCode;
    std::string screen;
    bool settingsKept;
};

// Runs the program with arguments to its end in a terminal of its own.
Ended RunToEnd(std::vector<std::string> arguments, const SessionOptions& base, std::string* kept = nullptr,
               const char* keptName = nullptr) {
    SessionOptions options = base;
    options.command = {LUNAVUE_BINARY};
    options.command.insert(options.command.end(), arguments.begin(), arguments.end());
    PtySession session(options);
    EXPECT_TRUE(session.Start());
    Ended run;
    run.exitCode = session.WaitForExit();
    run.screen = session.ScreenText();
    run.settingsKept = DescribeSettings(session.TerminalSettings()) == DescribeSettings(session.InitialSettings());
    if (kept != nullptr) *kept = ReadFileBytes(session.Directory() / keptName);
    return run;
}

TEST(CommandLine, OptionsAnswerWithoutTouchingTheTerminal) {
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
        std::string shown;
    } cases[] = {
        {{"--help"}, 0, "Usage: lunavue [NAME]"},
        {{"--version"}, 0, "lunavue 1."},
        {{"--colour"}, 2, "lunavue: unknown option --colour; try 'lunavue --help'"},
        {{"one", "two"}, 2, "lunavue: one name at most; this is one more: two"},
        {{"--sample"}, 2, "lunavue: --sample needs the name of the file to write; try 'lunavue --help'"},
    };
    SessionOptions options;
    options.date = Today;
    // Room for the whole usage and the line before it: the table of commands makes the
    // usage longer than a screen of 25 rows.
    options.rows = 60;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments[0]);
        Ended run = RunToEnd(c.arguments, options);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_NE(run.screen.find(c.shown), std::string::npos) << run.screen;
        EXPECT_TRUE(run.settingsKept);
    }
}

TEST(CommandLine, TheSampleLoadsFromTheCommandLineAndGivesBothMethodsSomethingToSay) {
    SessionOptions options;
    options.date = Today;
    std::string sample;
    Ended written = RunToEnd({"--sample", "try"}, options, &sample, "try.DAT");
    ASSERT_EQ(written.exitCode, 0) << written.screen;
    EXPECT_NE(written.screen.find("Wrote try.DAT"), std::string::npos) << written.screen;
    ASSERT_FALSE(sample.empty());

    // A second sample never replaces the first.
    options.extraFiles.emplace_back("try.DAT", "MY OWN RECORDS\r\n");
    std::string after;
    Ended refused = RunToEnd({"--sample", "try"}, options, &after, "try.DAT");
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.screen.find("File exists"), std::string::npos) << refused.screen;
    EXPECT_EQ(after, "MY OWN RECORDS\r\n");

    options.extraFiles.back().second = sample;
    options.command = {LUNAVUE_BINARY, "try"};
    PtySession session(options);
    ASSERT_TRUE(session.Start());
    ASSERT_TRUE(session.PassStartPages()) << session.ScreenText();
    ASSERT_TRUE(session.WaitForRow(22, "   Filename: try")) << session.ScreenText();
    ASSERT_TRUE(session.WaitForRow(24, "  File has been retrieved successfully.")) << session.ScreenText();
    EXPECT_EQ(session.RowText(19), "  <Q>uit");
    ASSERT_TRUE(session.WaitUntil([&] { return session.RowText(24).empty(); }, 8000ms)) << session.ScreenText();

    session.Send("P");
    ASSERT_TRUE(session.WaitForText("Questions adressed")) << session.ScreenText();
    session.Settle();
    EXPECT_EQ(session.RowText(3), std::string(37, ' ') + "2026");
    EXPECT_EQ(session.RowText(22).substr(0, 39), "Average length of menstrual cycle:     ");
    double mean = std::stod(session.RowText(22).substr(39, 5));
    EXPECT_GT(mean, 26.0);
    EXPECT_LT(mean, 31.0);
    // The readings rise after ovulation, so the temperature method has its estimates.
    EXPECT_EQ(session.RowText(23).substr(62, 4), "btw ") << session.ScreenText();
    EXPECT_EQ(session.RowText(25).substr(62, 4), "btw ") << session.ScreenText();
    session.Send("q");
    EXPECT_EQ(session.WaitForExit(), 0);
}

// help and its command, slips for a command and a second name: answered on the right
// stream, the errors in at most three lines, none of them with a byte of the screen.
TEST(CommandLine, HelpSlipsAndUsageErrorsAreAnsweredInAFewLines) {
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
        std::string out;  // the start of standard output
        std::string err;  // the whole of standard error
    } cases[] = {
        {{"help"}, 0, "Usage: lunavue [NAME]\n", ""},
        {{"help", "status"}, 0, "Usage: lunavue status [NAME] [--within DAYS]\n", ""},
        {{"help", "add"}, 0, "Usage: lunavue add [NAME] [--date DAY] [--create] CHANGE\n", ""},
        {{"help", "bogus"}, 2, "", "lunavue: help: no such command: bogus; try 'lunavue --help'\n"},
        {{"reprot"}, 2, "", "lunavue: unknown command 'reprot'; did you mean 'report'?\ntry 'lunavue --help'\n"},
        {{"exprot", "cycles", "--ics"}, 2, "",
         "lunavue: unknown command 'exprot'; did you mean 'export'?\ntry 'lunavue --help'\n"},
        {{"one", "two"}, 2, "", "lunavue: one name at most; this is one more: two; try 'lunavue --help'\n"},
        {{"--help", "--version"}, 2, "", "lunavue: one option at a time: --version; try 'lunavue --help'\n"},
        // The program itself draws on a terminal only.
        {{"cycles"}, 2, "",
         "lunavue: the screen is shown in a terminal, and standard output is none; the commands of lunavue --help need "
         "none\n"},
        {{}, 2, "",
         "lunavue: the screen is shown in a terminal, and standard output is none; the commands of lunavue --help need "
         "none\n"},
        // A file that answers to a slip's word is the program's start.
        {{"improt"}, 2, "",
         "lunavue: the screen is shown in a terminal, and standard output is none; the commands of lunavue --help need "
         "none\n"},
    };
    SessionOptions options;
    options.date = Today;
    options.extraFiles.emplace_back("improt.dat", "");
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        CommandRun run = RunCommand(options, c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(run.out.rfind(c.out, 0), 0u) << run.out;
        EXPECT_EQ(c.out.empty(), run.out.empty()) << run.out;
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.out.find('\x1b'), std::string::npos);
        EXPECT_TRUE(run.settingsKept);
    }
}

// LUNAVUE_FILE started alone: the file it names is loaded as lunavue NAME loads it, a
// path as well as a name.
TEST(CommandLine, TheDefaultFileIsLoadedAtStartUp) {
    SessionOptions options;
    options.date = Today;
    options.extraFiles.emplace_back("try.DAT", ReadFileBytes(std::filesystem::path(SAMPLES_DIR) / "SAMPLE.DAT"));
    options.environment = {{"LUNAVUE_FILE", "./try"}};
    PtySession session(options);
    ASSERT_TRUE(session.Start());
    ASSERT_TRUE(session.PassStartPages()) << session.ScreenText();
    ASSERT_TRUE(session.WaitForRow(22, "   Filename: ./try")) << session.ScreenText();
    ASSERT_TRUE(session.WaitForRow(24, "  File has been retrieved successfully.")) << session.ScreenText();
    ASSERT_TRUE(session.WaitUntil([&] { return session.RowText(24).empty(); }, 8000ms)) << session.ScreenText();
    session.Send("q");
    EXPECT_EQ(session.WaitForExit(), 0);
}
// A terminal that cannot place the cursor (TERM=dumb, or TERM not set) is told so in one
// line, with the usage error's code, before a byte reaches it; the commands work there.
TEST(CommandLine, ATerminalThatCannotPlaceTheCursorGetsOneLineAndTheCommandsStillWork) {
    const std::string advice =
        " cannot place the cursor; the screens need one such as xterm. The commands (lunavue help) work anywhere.\n";
    struct Case {
        const char* what;
        const char* shell;  // what runs the program, its standard error into a file
        std::string err;
    } cases[] = {
        {"TERM=dumb", "TERM=dumb exec \"$0\" 2>command.err", "lunavue: this terminal (TERM=dumb)" + advice},
        {"TERM not set", "unset TERM; exec \"$0\" 2>command.err", "lunavue: this terminal (TERM is not set)" + advice},
        {"TERM empty, a name given", "TERM= exec \"$0\" try 2>command.err",
         "lunavue: this terminal (TERM is not set)" + advice},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SessionOptions options;
        options.date = Today;
        options.command = {"/bin/sh", "-c", c.shell, LUNAVUE_BINARY};
        PtySession session(options);
        ASSERT_TRUE(session.Start());
        EXPECT_EQ(session.WaitForExit(), 2);
        EXPECT_EQ(ReadFileBytes(session.Directory() / "command.err"), c.err);
        EXPECT_EQ(session.Transcript(), "") << "nothing is sent to the terminal";
        EXPECT_EQ(DescribeSettings(session.TerminalSettings()), DescribeSettings(session.InitialSettings()));
    }

    SessionOptions options;
    options.date = Today;
    options.environment = {{"TERM", "dumb"}};
    options.extraFiles.emplace_back("try.DAT", ReadFileBytes(std::filesystem::path(SAMPLES_DIR) / "SAMPLE.DAT"));
    CommandRun report = RunCommand(options, {"report", "try"});
    EXPECT_EQ(report.exitCode, 0) << report.err;
    EXPECT_EQ(report.err, "");
    EXPECT_NE(report.out.find("cycle"), std::string::npos) << report.out;
    CommandRun help = RunCommand(options, {"help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out.rfind("Usage: lunavue [NAME]\n", 0), 0u) << help.out;
}
}  // namespace
