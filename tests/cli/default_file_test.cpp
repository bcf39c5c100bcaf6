// LUNAVUE_FILE standing for the NAME a command was given without, run as main runs the
// commands, in a folder of the test's own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "core/store.h"
#include "tests/support/command_run.h"
#include "tests/support/file_bytes.h"
#include "tests/support/scoped_variable.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/store_day.h"

namespace {
namespace fs = std::filesystem;

// Each test gets a fresh folder with the sample under records/, so that a NAME with a folder in it
// is tried. The relative paths here and in the cases rely on the scratch folder being the current
// one.
class DefaultFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetStore();
        SetStoreDay(24, 12, 2026);  // the fixed sample's last month
        fs::create_directory("records");
        // The stream is a temporary: it closes at the end of this statement, so the bytes are on
        // the disk before a command reads them.
        std::ofstream(folder_.Path() / "records" / "cycles.DAT", std::ios::binary) << Sample();
    }

    static std::string Sample() { return FileBytes(SAMPLES_DIR "/SAMPLE.DAT"); }

    ScratchFolder folder_{"default"};
};

// The cases share one folder and run in order, so a later one sees what an earlier one wrote: the
// add changes records/cycles.DAT for those after it. With the day fixed at 24 December 2026,
// "--date -2" is 22 December. Exit code 2 stands for a missing NAME, 1 for a command that had its
// names and failed.
TEST_F(DefaultFileTest, StandsForNameInEveryCommandThatLeavesItOut) {
    std::ofstream("drip.csv") << "date,bleeding.value\n2026-12-01,2\n2026-12-29,2\n";
    struct Case {
        const char* variable;  // nullptr: not set
        std::vector<std::string> arguments;
        int code;
        std::string out;  // the start of standard output, or of standard error when out is empty
        std::string err;
    } cases[] = {
        {"records/cycles", {"report"}, 0, "Lunavue report on records/cycles, Thursday 24 December 2026\n", ""},
        {"records/cycles",
         {"report", "--json"},
         0,
         "{\n  \"format_version\": 1,\n  \"file\": \"records/cycles\",\n",
         ""},
        {"records/cycles",
         {"status"},
         0,
         "day 7, potentially fertile, next start in 22 days (Fri 15 Jan 2027, 90 % +-2)\n",
         ""},
        {"records/cycles", {"status", "--within", "30"}, 0, "day 7,", ""},
        {"records/cycles", {"export", "--csv"}, 0, "date,", ""},
        {"records/cycles", {"export", "--ics"}, 0, "BEGIN:VCALENDAR\r\n", ""},
        {"records/cycles", {"graph", "--svg", "-"}, 0, "<?xml", ""},
        {"records/cycles", {"chart", "--svg", "-"}, 0, "<?xml", ""},
        {"records/cycles",
         {"add", "--date", "-2", "--temp", "36.55"},
         0,
         "Tuesday 22 December 2026: temperature 36.55 ",
         ""},
        // A name given wins; for import, the second name is NAME.
        {"records/cycles",
         {"report", "other"},
         1,
         "",
         "lunavue report: other: no such file (looked for other.dat and other.DAT, in any case)\n"},
        {"records/cycles", {"export", "other", "--csv"}, 1, "", "lunavue export: other: no such file"},
        // A lone name in the format's own extension is OUT: the file is written from NAME.
        {"records/cycles", {"export", "--csv", "out.CSV"}, 0, "Wrote out.CSV:", ""},
        {"records/cycles", {"export", "out.ics", "--ics"}, 0, "Wrote out.ics:", ""},
        {"records/cycles",
         {"import", "drip.csv"},
         1,
         "",
         "lunavue import: records/cycles.DAT could not be written: File exists (it is replaced only with --force)\n"},
        {"records/cycles", {"import", "drip.csv", "new"}, 0, "Read drip.csv: 2 rows.\n", ""},
        // Unset or empty, NAME is missing as before.
        {nullptr,
         {"report"},
         2,
         "",
         "lunavue report: the name of a data file is missing: give NAME or set LUNAVUE_FILE\nUsage: lunavue report "},
        {"", {"status"}, 2, "", "lunavue status: the name of a data file is missing: give NAME or set LUNAVUE_FILE\n"},
        {nullptr, {"import", "drip.csv"}, 2, "", "lunavue import: it needs the CSV file and the NAME to write"},
        {"nowhere/cycles",
         {"status"},
         1,
         "",
         "lunavue status: nowhere/cycles: no such file (looked for nowhere/cycles.dat and nowhere/cycles.DAT, in any "
         "case)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments) + " with " + (c.variable ? c.variable : "nothing set"));
        // Held in a named variable so that the setting lasts through the run below and ends with
        // this turn of the loop. As an unnamed temporary it would be gone before the command
        // started.
        const ScopedVariable variable(DefaultFileVariable, c.variable);
        Ran ran = RunLunavue(c.arguments);
        EXPECT_EQ(ran.code, c.code) << ran.err;
        if (!c.out.empty()) {
            // Searching backwards from position 0 can match only at the very start, so 0 means
            // that the output begins with the expected text. The rest is left open because whole
            // reports and drawings follow.
            EXPECT_EQ(ran.out.rfind(c.out, 0), 0u) << ran.out.substr(0, 200);
            EXPECT_EQ(ran.err, "");
        } else {
            // Also a comparison of the start alone: for a missing NAME the usage text may follow
            // the message.
            EXPECT_EQ(ran.err.rfind(c.err, 0), 0u) << ran.err;
        }
    }
    // The add went to the file the variable names, and the import to the one named.
    EXPECT_NE(FileBytes("records/cycles.DAT"), Sample());
    EXPECT_TRUE(fs::exists("new.DAT"));
    // The folder in the variable counts: the add must not have made a file of the same name in the
    // current folder.
    EXPECT_FALSE(fs::exists("cycles.DAT"));
}

// The commands are taken from ForEachCommand and not from a list kept here, so one that it newly
// visits is tested without a change to this test, and fails until its help names both NAME and the
// variable.
TEST_F(DefaultFileTest, IsNamedInTheHelpOfEachCommandThatTakesName) {
    struct Visited {
        std::vector<std::string> names;
    } visited;
    // The callback captures nothing and gets the list through the context pointer, which it must
    // cast back to the same type that is passed below.
    ForEachCommand([](const CommandEntry& command,
                      void* context) { static_cast<Visited*>(context)->names.push_back(command.name); },
                   &visited);
    for (const std::string& name : visited.names) {
        SCOPED_TRACE(name);
        Ran help = RunLunavue({name, "--help"});
        EXPECT_EQ(help.code, 0);
        // The bracket is left unclosed on purpose of the match: it fits "[NAME]" as well as a
        // longer optional group that begins with NAME.
        EXPECT_NE(help.out.find("[NAME"), std::string::npos) << help.out;
        EXPECT_NE(help.out.find("the environment variable LUNAVUE_FILE"), std::string::npos) << help.out;
    }
    Ran usage = RunLunavue({"--help"});
    EXPECT_NE(usage.out.find("LUNAVUE_FILE"), std::string::npos) << usage.out;
}
}  // namespace
