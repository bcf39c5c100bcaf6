// The real program exports the sample as CSV and imports it back, in a terminal of its
// own and under a fixed date: the data file comes back byte for byte, and neither run
// touches the terminal.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/e2e/e2e_terminal.h"

namespace {
// Each test runs the built binary in a pseudo-terminal of its own, waits for it to end, then
// checks the exit code, the screen and the files left in the session's folder. Runs share no
// folder: a file reaches the next run only as bytes taken from one Ended and given to RunToEnd
// again. The date is fixed because the import keeps a window of 24 months that ends with the
// current one, so the result depends on the day.
constexpr const char* Today = "2026-12-24 09:00:00";

struct Ended {
    int exitCode = -1;
    std::string screen;
    bool settingsKept = false;
    std::map<std::string, std::string> files;  // every file of the folder but the pages
};

Ended RunToEnd(const std::vector<std::string>& command, const std::vector<std::pair<std::string, std::string>>& files,
               const char* date = Today) {
    SessionOptions options;
    options.date = date;
    options.command = command;
    options.extraFiles = files;
    PtySession session(options);
    // EXPECT rather than ASSERT, since gtest's ASSERT macros return without a value and do not
    // compile in a function that returns one; a failed start is recorded and the run goes on.
    EXPECT_TRUE(session.Start());
    Ended run;
    run.exitCode = session.WaitForExit();
    run.screen = session.ScreenText();
    run.settingsKept = DescribeSettings(session.TerminalSettings()) == DescribeSettings(session.InitialSettings());
    // Read after the exit, when the program has finished writing, and copied so that the result
    // outlives the session.
    for (const auto& entry : std::filesystem::directory_iterator(session.Directory()))
        if (entry.path().extension() != ".txt")
            run.files[entry.path().filename().string()] = ReadFileBytes(entry.path());
    return run;
}

std::set<std::string> Names(const Ended& run) {
    std::set<std::string> names;
    for (const auto& [name, bytes] : run.files) names.insert(name);
    return names;
}

TEST(CsvCommands, TheSampleGoesOutAsCsvAndComesBackTheSame) {
    const std::string sample = ReadFileBytes(std::filesystem::path(SAMPLES_DIR) / "SAMPLE.DAT");
    ASSERT_FALSE(sample.empty());

    Ended exported = RunToEnd({LUNAVUE_BINARY, "export", "SAMPLE", "--csv", "out.csv"}, {{"SAMPLE.DAT", sample}});
    ASSERT_EQ(exported.exitCode, 0) << exported.screen;
    EXPECT_TRUE(exported.settingsKept);
    EXPECT_NE(exported.screen.find("Wrote out.csv: 708 days of SAMPLE as CSV."), std::string::npos) << exported.screen;
    const std::string csv = exported.files["out.csv"];
    ASSERT_EQ(csv.rfind("date,temperature.value,temperature.exclude,", 0), 0u);

    // Standard output carries the same bytes.
    Ended piped = RunToEnd({"/bin/sh", "-c", std::string("'") + LUNAVUE_BINARY + "' export SAMPLE --csv > piped.csv"},
                           {{"SAMPLE.DAT", sample}});
    ASSERT_EQ(piped.exitCode, 0) << piped.screen;
    EXPECT_EQ(piped.files["piped.csv"], csv);

    Ended imported = RunToEnd({LUNAVUE_BINARY, "import", "out.csv", "BACK"}, {{"out.csv", csv}});
    ASSERT_EQ(imported.exitCode, 0) << imported.screen;
    EXPECT_TRUE(imported.settingsKept);
    EXPECT_NE(imported.screen.find("Took 26 cycle starts, 636 readings and 242 days with a day type"),
              std::string::npos)
        << imported.screen;
    EXPECT_NE(imported.screen.find("Wrote BACK.DAT."), std::string::npos) << imported.screen;
    EXPECT_EQ(imported.files["BACK.DAT"], sample);

    // Half a year on, the window has moved with the clock: the oldest months lie before
    // it, and the file keeps them all the same, line for line.
    Ended later = RunToEnd({LUNAVUE_BINARY, "import", "out.csv", "LATER"}, {{"out.csv", csv}}, "2027-06-15 09:00:00");
    ASSERT_EQ(later.exitCode, 0) << later.screen;
    EXPECT_NE(later.screen.find("Kept 175 rows from before July 2025 in the file as well."), std::string::npos)
        << later.screen;
    EXPECT_EQ(later.files["LATER.DAT"], sample);
}

TEST(CsvCommands, ABrokenFileIsRefusedAndNothingIsWritten) {
    const std::string broken = "date,bleeding.value\n2026-11-02,2\n2026-11-31,1\n";
    Ended run = RunToEnd({LUNAVUE_BINARY, "import", "broken.csv", "CYCLES"}, {{"broken.csv", broken}});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.settingsKept);
    EXPECT_NE(run.screen.find("broken.csv line 3: \"2026-11-31\" is not a date"), std::string::npos) << run.screen;
    // The whole set of names is compared, so a stray file fails as surely as a CYCLES.DAT would.
    EXPECT_EQ(Names(run), std::set<std::string>{"broken.csv"});

    Ended usage = RunToEnd({LUNAVUE_BINARY, "import", "--help"}, {});
    EXPECT_EQ(usage.exitCode, 0);
    EXPECT_TRUE(usage.settingsKept);
    EXPECT_NE(usage.screen.find("Usage: lunavue import FILE.csv [NAME]"), std::string::npos) << usage.screen;
}
}  // namespace

namespace {
// A description from a data file may hold a C1 control (here CSI, U+009B, as UTF-8): to
// the terminal the CSV goes escaped, so the control cannot act there; through a pipe
// it goes byte for byte.
TEST(CsvCommands, AControlInADescriptionReachesTheTerminalEscaped) {
    std::string sample = ReadFileBytes(std::filesystem::path(SAMPLES_DIR) / "SAMPLE.DAT");
    const std::string heading = "The five different day types.\r\n";
    const size_t first = sample.find(heading) + heading.size();
    sample.replace(first, sample.find("\r\n", first) - first, "PMS\xc2\x9b" "2J");

    Ended shown = RunToEnd({LUNAVUE_BINARY, "export", "SAMPLE", "--csv"}, {{"SAMPLE.DAT", sample}});
    EXPECT_EQ(shown.exitCode, 0) << shown.screen;
    EXPECT_NE(shown.screen.find("PMS\\u009b2J"), std::string::npos) << shown.screen;

    Ended piped = RunToEnd({"/bin/sh", "-c", std::string("'") + LUNAVUE_BINARY + "' export SAMPLE --csv > piped.csv"},
                           {{"SAMPLE.DAT", sample}});
    EXPECT_EQ(piped.exitCode, 0) << piped.screen;
    EXPECT_NE(piped.files["piped.csv"].find("PMS\xc2\x9b" "2J"), std::string::npos);
}
}  // namespace
