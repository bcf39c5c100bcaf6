// lunavue chart and lunavue graph: the chart in a real terminal, stepped through and
// left, the terminal handed back as it was; their answers on the command line; the files.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/e2e/e2e_terminal.h"

namespace {
using namespace std::chrono_literals;

constexpr const char* Today = "2026-12-22 09:00:00";  // the sample has 25 complete cycles then

// A file with a single start: no complete cycle, no reading, five blank descriptions and no
// categorized day. It loads, but gives neither the chart nor the graph anything to draw.
const std::string OneStartOnly =
    "Cycle beginning dates. Num of cycles followed by list.\r\n0\r\n12 / 3 / 2026\r\n"
    "Temperatures for days between cycles.\r\n0\r\nThe five different day types.\r\n\r\n\r\n\r\n\r\n\r\n"
    "The days that have been categorized\r\n0\r\n";

std::string Sample() { return ReadFileBytes(std::filesystem::path(SAMPLES_DIR) / "SAMPLE.DAT"); }

// Sets the same date and files for each test here. notes.svg has the ending of a picture but plain
// text inside, so that refusing to overwrite it has to rest on the content and not on the name.
SessionOptions WithFiles() {
    SessionOptions options;
    options.date = Today;
    options.extraFiles = {{"SAMPLE.DAT", Sample()}, {"one.DAT", OneStartOnly}, {"notes.svg", "my notes\n"}};
    return options;
}

using Ended = CommandRun;
// Fills in the shared options and passes on to the RunCommand that takes them. The file named by
// keep is handed back as run.kept after the command ends.
Ended RunCommand(const std::vector<std::string>& arguments, const char* keep = nullptr) {
    return RunCommand(WithFiles(), arguments, keep);
}

TEST(Chart, AnswersOnTheCommandLine) {
    const std::string chartUsage = "Usage: lunavue chart [NAME] [--svg OUT] [--cycle N | --all]";
    const std::string graphUsage = "Usage: lunavue graph [NAME] --svg OUT";
    struct Case {
        std::vector<std::string> arguments;
        // 2 means the command line itself is wrong, such as a missing value or two options that
        // exclude each other. 1 means it was understood but could not be carried out: no such file
        // or cycle, too little data, a file that must not be overwritten, or no terminal to draw
        // in.
        int exitCode;
        std::vector<std::string> told;  // on standard output for 0, else on standard error
    } cases[] = {
        {{"--help"}, 0, {"lunavue chart [NAME] [--svg OUT] [--cycle N | --all]", "lunavue graph [NAME] --svg OUT"}},
        {{"chart", "--help"}, 0, {"--cycle N", "--svg OUT", "--all", "Left or PgUp", "180 mm"}},
        {{"graph", "SAMPLE", "-h"}, 0, {graphUsage, "--svg OUT"}},
        {{"chart", "SAMPLE", "--cycle", "24", "--svg", "-"}, 0, {"<?xml", ">Cycle 24 of 25: ", "</svg>\n"}},
        {{"graph", "SAMPLE", "--svg", "-"}, 0, {"<?xml", ">COMBINATION GRAPH<", "</svg>\n"}},
        {{"chart"}, 2, {"lunavue chart: the name of a data file is missing", chartUsage}},
        {{"chart", "SAMPLE", "other"}, 2, {"one name at most; this is one more: other"}},
        {{"chart", "SAMPLE", "--cycle"}, 2, {"lunavue chart: --cycle takes a cycle's number, 1 for the oldest; try 'lunavue chart --help'\n"}},
        {{"chart", "--cycle=24", "--svg=-", "SAMPLE"}, 0, {"<?xml", ">Cycle 24 of 25: "}},
        {{"chart", "SAMPLE", "--cycle", "0"}, 2, {"1 for the oldest, not 0"}},
        {{"chart", "SAMPLE", "--cycle", "2x"}, 2, {"1 for the oldest, not 2x"}},
        {{"chart", "SAMPLE", "--cycle", "1", "--cycle", "2"}, 2, {"--cycle is given once at most"}},
        {{"chart", "SAMPLE", "--all"}, 2, {"--all goes with --svg OUT"}},
        {{"chart", "SAMPLE", "--svg", "a.svg", "--all", "--cycle", "3"}, 2, {"--cycle and --all exclude each other"}},
        {{"chart", "SAMPLE", "--svg"}, 2, {"--svg needs the name of the file to write"}},
        {{"chart", "SAMPLE", "--svg", ""}, 2, {"an empty file name after --svg"}},
        {{"chart", "SAMPLE", "--json"}, 2, {"lunavue chart: unknown option --json; try 'lunavue chart --help'\n"}},
        {{"chart", "SAMPLE", "--svg", "--all"}, 2, {"lunavue chart: --svg needs the name of the file to write; try"}},
        {{"graph", "SAMPLE"}, 2, {"the graph is written to a file: --svg OUT", graphUsage}},
        {{"graph", "SAMPLE", "--svg", "g.svg", "--cycle", "2"}, 2, {"unknown option --cycle"}},
        {{"chart", "missing", "--svg", "a.svg"}, 1, {"lunavue chart: missing: no such file (looked for missing.dat and missing.DAT, in any case)"}},
        {{"chart", "one", "--svg", "a.svg"}, 1, {"lunavue chart: one: no complete cycle is recorded"}},
        {{"chart", "SAMPLE", "--svg", "a.svg", "--cycle", "26"}, 1, {"SAMPLE has 25 complete cycles; there is no cycle 26"}},
        {{"graph", "one", "--svg", "g.svg"}, 1, {"Not enough day types have been entered!"}},
        {{"chart", "SAMPLE", "--svg", "SAMPLE.DAT"}, 1, {"SAMPLE.DAT is left alone: it exists and is not an SVG file"}},
        {{"chart", "SAMPLE", "--svg", "notes.svg"}, 1, {"notes.svg is left alone"}},
        // Output that is no terminal: the chart cannot be shown, and nothing is sent to it.
        {{"chart", "SAMPLE"}, 1, {"the chart is shown in a terminal", "--svg OUT writes it to a file"}},
    };
    for (const Case& c : cases) {
        // The arguments joined into one line name the case in a failure message.
        std::string line;
        for (const std::string& a : c.arguments) line += a + " ";
        SCOPED_TRACE(line);
        Ended run = RunCommand(c.arguments, "SAMPLE.DAT");
        EXPECT_EQ(run.exitCode, c.exitCode);
        // Only pieces of the answer are looked for, so the wording around them may change without
        // breaking the case.
        const std::string& told = c.exitCode == 0 ? run.out : run.err;
        for (const std::string& text : c.told) EXPECT_NE(told.find(text), std::string::npos) << told;
        // With "--svg -" standard output carries the picture itself, so errors must keep off it.
        if (c.exitCode != 0) {
            EXPECT_EQ(run.out, "");
        }
        EXPECT_TRUE(run.settingsKept);
        EXPECT_EQ(run.kept, Sample());  // the data file is never written
        // Nothing on the screen: only standard error, which is a file here, says anything.
        EXPECT_EQ(run.screen.find("Cycle"), std::string::npos) << run.screen;
    }
}

TEST(Chart, FilesOfOneCycleOfEveryCycleAndOfTheGraph) {
    struct Case {
        std::vector<std::string> arguments;
        const char* file;
        const char* said;
        std::vector<std::string> holds;
        // The number of cycles drawn, which is 25 only for --all. Without --cycle the latest cycle
        // is taken, so the first case expects number 25. The expected height of 12384 for all of
        // them equals 25 pictures of 480 and 24 gaps of 16.
        int pictures;
    } cases[] = {
        {{"chart", "SAMPLE", "--svg", "latest.svg"},
         "latest.svg",
         "Wrote latest.svg: the temperature chart of cycle 25 of 25.\n",
         {"width=\"180mm\" height=\"135mm\" viewBox=\"0 0 640 480\"", ">Cycle 25 of 25: 21 Nov 2026 to 18 Dec 2026, 27 days<"},
         1},
        {{"chart", "SAMPLE", "--cycle", "1", "--svg", "first.svg"},
         "first.svg",
         "Wrote first.svg: the temperature chart of cycle 1 of 25.\n",
         {">Cycle 1 of 25: 6 Jan 2025 to 6 Feb 2025, 31 days<", ">Rise on day 20, shift recognised on day 21",
          ">Scattered high days before the rise went into the count of three: day 7<"},
         1},
        {{"chart", "SAMPLE", "--svg", "all.svg", "--all"},
         "all.svg",
         "Wrote all.svg: the temperature charts of 25 cycles.\n",
         {"viewBox=\"0 0 640 12384\"", ">Cycle 1 of 25: ", ">Cycle 13 of 25: ", ">Cycle 25 of 25: ",
          ">No temperature shift found: scattered high days took the count past three<"},
         25},
        {{"graph", "SAMPLE", "--svg", "graph.svg"},
         "graph.svg",
         "Wrote graph.svg: the graph of day types.\n",
         {"viewBox=\"0 0 640 480\"", ">COMBINATION GRAPH<", ">CRAMPS<"},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Asks for the written file back, so run.kept is the picture here and not the data file.
        Ended run = RunCommand(c.arguments, c.file);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.out, c.said);
        EXPECT_EQ(run.err, "");
        EXPECT_TRUE(run.settingsKept);
        // The match stops after the encoding, so the declaration may go on with more attributes.
        EXPECT_EQ(run.kept.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"", 0), 0u);
        for (const std::string& text : c.holds) EXPECT_NE(run.kept.find(text), std::string::npos) << text;
        int pictures = 0;
        // Counts the groups opened by a bare tag, one for each picture; a group with attributes
        // does not match. Searching on from at + 1 keeps the loop from finding the same one again.
        for (size_t at = run.kept.find("<g>"); at != std::string::npos; at = run.kept.find("<g>", at + 1)) ++pictures;
        EXPECT_EQ(pictures, c.pictures);
        EXPECT_EQ(run.kept.find("Home/End"), std::string::npos);  // a file has no keys to press
    }
}

// The chart in a terminal that shows no pixel images: its cells, the keys that step, and
// the terminal as it was once a key ends it, with what the shell had shown before.
TEST(Chart, ShownSteppedAndLeftInATerminal) {
    SessionOptions options = WithFiles();
    options.command = {"/bin/sh", "-c", "printf 'before the chart\\r\\n$ '; exec \"$0\" chart SAMPLE", LUNAVUE_BINARY};
    PtySession session(options);
    ASSERT_TRUE(session.Start());
    ASSERT_TRUE(session.WaitForRow(1, "Cycle 25 of 25: 21 Nov 2026 to 18 Dec 2026, 27 days")) << session.ScreenText();
    EXPECT_TRUE(session.WaitForRow(24, "  Celsius  \u2500 reference 36.56    high")) << session.ScreenText();
    EXPECT_EQ(session.RowText(2), "No temperature shift found: scattered high days took the count past three");
    EXPECT_EQ(session.RowText(23).rfind("date 21 Nov", 0), 0u) << session.ScreenText();
    EXPECT_EQ(session.CharAt(5, 5), "\u2502");  // the y axis, with the degrees before it
    EXPECT_EQ(session.RowText(25), "Left/Right: cycle before/after   Home/End: first/last   other keys: leave");
    struct Step {
        const char* key;
        const char* row1;
    } steps[] = {
        {"\x1b[D", "Cycle 24 of 25: 23 Oct 2026 to 21 Nov 2026, 29 days"},  // Left
        {"\x1b[5~", "Cycle 23 of 25: "},                                    // PgUp
        {"\x1b[H", "Cycle 1 of 25: 6 Jan 2025 to 6 Feb 2025, 31 days"},     // Home
        {"\x1b[D", "Cycle 1 of 25: "},                                      // no cycle before the first
        {"\x1b[C", "Cycle 2 of 25: "},                                      // Right
        {"\x1b[6~", "Cycle 3 of 25: "},                                     // PgDn
        {"\x1b[F", "Cycle 25 of 25: "},                                     // End
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.row1);
        session.Send(step.key);
        EXPECT_TRUE(session.WaitUntil([&] { return session.RowText(1).rfind(step.row1, 0) == 0; }))
            << session.ScreenText();
    }
    session.Send("q");
    EXPECT_EQ(session.WaitForExit(), 0);
    // The shell's screen back as it was, the cursor after its prompt and shown, and the
    // terminal's settings as they were.
    EXPECT_EQ(session.RowText(1), "before the chart");
    EXPECT_EQ(session.RowText(2), "$");
    for (int row = 3; row <= 25; ++row) EXPECT_EQ(session.RowText(row), "") << row;
    EXPECT_EQ(session.Cursor(), (ScreenPosition{3, 2}));
    EXPECT_EQ(DescribeSettings(session.TerminalSettings()), DescribeSettings(session.InitialSettings()));
    const std::string& sent = session.Transcript();
    EXPECT_TRUE(sent.ends_with("\x1b[?1049l")) << "the alternate screen is left last";
    EXPECT_NE(sent.rfind("\x1b[?25h"), std::string::npos) << "the cursor is shown again";
}

// The chart is drawn for the window it finds: one of 80 x 24 is not asked to grow, even
// by a terminal that would, and so nothing is waited for and nothing given back.
TEST(Chart, AWindowOneRowShortIsNotAskedToGrow) {
    SessionOptions options = WithFiles();
    options.rows = 24;
    options.resizesWhenAsked = true;
    options.command = {"/bin/sh", "-c", "exec \"$0\" chart SAMPLE", LUNAVUE_BINARY};
    PtySession session(options);
    ASSERT_TRUE(session.Start());
    ASSERT_TRUE(session.WaitForRow(1, "Cycle 25 of 25: 21 Nov 2026 to 18 Dec 2026, 27 days")) << session.ScreenText();
    EXPECT_TRUE(session.WaitForRow(24, "Left/Right: cycle before/after   Home/End: first/last   other keys: leave"))
        << session.ScreenText();
    session.Send("q");
    EXPECT_EQ(session.WaitForExit(), 0);
    EXPECT_EQ(session.Rows(), 24);
    EXPECT_EQ(session.Transcript().find("\x1b[8;25;80t"), std::string::npos) << "no window request";
}

// A window that shrinks under the chart gets the size notice, not the chart squeezed into
// it; the keys typed at the notice are dropped, and the chart comes back as it was once
// the window grows.
TEST(Chart, AWindowShrunkUnderTheChartShowsTheNoticeUntilItGrows) {
    SessionOptions options = WithFiles();
    options.command = {"/bin/sh", "-c", "exec \"$0\" chart SAMPLE", LUNAVUE_BINARY};
    PtySession session(options);
    ASSERT_TRUE(session.Start());
    ASSERT_TRUE(session.WaitForRow(1, "Cycle 25 of 25: 21 Nov 2026 to 18 Dec 2026, 27 days")) << session.ScreenText();
    session.Send("\x1b[D");  // Left
    ASSERT_TRUE(session.WaitForRow(1, "Cycle 24 of 25: 23 Oct 2026 to 21 Nov 2026, 29 days")) << session.ScreenText();

    session.Resize(70, 25);
    ASSERT_TRUE(session.WaitForText("Lunavue needs a window of 80 x 24 characters for this screen;")) << session.ScreenText();
    EXPECT_TRUE(session.WaitForText("and keys typed meanwhile are ignored.")) << session.ScreenText();
    EXPECT_EQ(session.ScreenText().find("Cycle 24"), std::string::npos) << session.ScreenText();
    session.Send("\x1b[Dq");  // Left and a key that would end the chart
    session.Pump(300ms);
    EXPECT_TRUE(session.Running());

    session.Resize(80, 25);
    EXPECT_TRUE(session.WaitForRow(1, "Cycle 24 of 25: 23 Oct 2026 to 21 Nov 2026, 29 days")) << session.ScreenText();
    EXPECT_TRUE(session.WaitForRow(25, "Left/Right: cycle before/after   Home/End: first/last   other keys: leave"))
        << session.ScreenText();
    session.Pump(300ms);
    EXPECT_EQ(session.RowText(1).rfind("Cycle 24 of 25: ", 0), 0u) << "no key typed at the notice stepped";
    session.Send("q");
    EXPECT_EQ(session.WaitForExit(), 0);
}
}  // namespace
