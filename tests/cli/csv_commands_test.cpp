// lunavue export NAME --csv and lunavue import, run as main runs them, with their
// standard output and standard error caught and the folder looked at afterwards.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "core/store.h"
#include "records/drip_csv.h"
#include "records/record_file.h"
#include "records/record_text.h"
#include "tests/support/command_run.h"
#include "tests/support/file_bytes.h"
#include "tests/support/locale_text.h"
#include "tests/support/scoped_variable.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/store_day.h"

namespace {
// Each test gets a fresh scratch folder and an emptied store. The commands are given bare names
// such as "bad.csv", while the helpers go through the folder's path, so both must mean the same
// place: the folder has to be the current one while a command runs.
class CsvCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetStore();
        // A fixed day keeps the window of months fixed: it ends with December 2026 as column 24
        // and begins with January 2025 as column 1. The columns and the "before January 2025"
        // expected below rest on it.
        SetStoreDay(24, 12, 2026);
    }

    static Ran Lunavue(const std::vector<std::string>& arguments) { return RunLunavue(arguments); }

    // Binary, so that "\r\n" and random bytes arrive in the file as they are given. A file of that
    // name is replaced.
    void Write(const std::string& name, const std::string& bytes) {
        std::ofstream(folder_.Path() / name, std::ios::binary) << bytes;
    }
    std::string Read(const std::string& name) const { return FileBytes(folder_.Path() / name); }

    // A directory is listed in no particular order; a set makes the comparison independent of it,
    // and shows a stray file as well as a missing one.
    std::set<std::string> Files() const {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder_.Path()))
            names.insert(entry.path().filename());
        return names;
    }

    static std::string Sample() { return FileBytes(SAMPLES_DIR "/SAMPLE.DAT"); }

    // Built with the fixture object and therefore in place before SetUp runs.
    ScratchFolder folder_{"csv"};
};

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(CsvCommandTest, ABadFileIsToldByLineAndReasonAndNothingIsWritten) {
    std::mt19937 random(7);
    std::string noise(2048, '\0');
    for (char& byte : noise) byte = static_cast<char>(random() & 0xFF);
    struct Case {
        const char* name;
        std::string bytes;
        std::string told;
    } cases[] = {
        {"missing date column", "when,bleeding.value\n2026-03-01,2\n",
         "bad.csv line 1: the header has no \"date\" column"},
        {"date that does not exist", "date,bleeding.value\n2026-03-01,2\n2026-02-29,1\n",
         "bad.csv line 3: \"2026-02-29\" is not a date (YYYY-MM-DD)"},
        {"reading not a number", "date,temperature.value\n2026-03-01,36.5\n2026-03-02,36.5.1\n",
         "bad.csv line 3: temperature.value \"36.5.1\" is not a number"},
        {"bleeding outside 0..3", "date,bleeding.value\r\n2026-03-01,2\r\n2026-03-02,5\r\n",
         "bad.csv line 3: bleeding.value \"5\" is not 0, 1, 2 or 3"},
        {"quote left open", "date,note.value\n2026-03-01,\"a note\nthat goes\non\n",
         "bad.csv line 2: a quoted field opened on this line is never closed"},
        {"random bytes", noise, "bad.csv line 1: a control character (0x"},
        {"empty file", "", "bad.csv line 1: the file is empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write("bad.csv", c.bytes);
        Ran ran = Lunavue({"import", "bad.csv", "cycles"});
        EXPECT_EQ(ran.code, 1);
        EXPECT_TRUE(Has(ran.err, "lunavue import: " + c.told)) << ran.err;
        EXPECT_TRUE(Has(ran.err, "; nothing was written.")) << ran.err;
        EXPECT_EQ(ran.out, "");
        // Neither the data file nor a half-written or temporary one may be left beside the input.
        EXPECT_EQ(Files(), std::set<std::string>{"bad.csv"});
    }
    // An input that is not there ends with the same code 1 as a bad one, and it too leaves no data
    // file.
    Ran missing = Lunavue({"import", "nowhere.csv", "cycles"});
    EXPECT_EQ(missing.code, 1);
    EXPECT_TRUE(Has(missing.err, "lunavue import: nowhere.csv: no such file")) << missing.err;
    EXPECT_EQ(Files(), std::set<std::string>{"bad.csv"});
}

// No a.csv exists in the folder, yet these rows end with 2 and not with 1: the arguments are
// judged before a file is looked for. The description "SIXTEEN LETTERSX" has 7 + 1 + 8 = 16
// characters, one over the limit, and "Cramps!" is short enough but holds a character that is
// neither letter nor space.
TEST_F(CsvCommandTest, UsageErrorsExitWithTwoAndShowTheSynopsis) {
    struct Case {
        std::vector<std::string> arguments;
        std::string told;  // an option not understood: the one line, without the synopsis
    } cases[] = {
        {{"import"}, "lunavue import: it needs the CSV file and the NAME to write (or LUNAVUE_FILE for NAME)\n"},
        {{"import", "a.csv"},
         "lunavue import: it needs the CSV file and the NAME to write (or LUNAVUE_FILE for NAME)\n"},
        {{"import", "a.csv", "b", "c"}, "lunavue import: one more argument than it takes: c"},
        {{"import", "a.csv", "b", "--type"}, "lunavue import: --type needs a COLUMN; try 'lunavue import --help'\n"},
        {{"import", "a.csv", "--type", "--force", "b"},
         "lunavue import: --type needs a COLUMN; try 'lunavue import --help'\n"},
        {{"import", "a.csv", "b", "--type", "=CRAMPS"}, "lunavue import: --type needs a COLUMN"},
        {{"import", "a.csv", "b", "--type", "pain.cramps=Cramps!"},
         "the description of --type pain.cramps takes up to 15 letters and spaces"},
        {{"import", "a.csv", "b", "--type", "pain.cramps=SIXTEEN LETTERSX"},
         "the description of --type pain.cramps takes up to 15 letters and spaces"},
        {{"import", "a.csv", "b", "--type", "x", "--type", "x=AGAIN"}, "--type x is given twice"},
        {{"import", "a.csv", "b", "--type", "a", "--type", "b", "--type", "c", "--type", "d", "--type", "e", "--type",
          "f"},
         "at most five --type options"},
        {{"import", "a.csv", "b", "--replace"},
         "lunavue import: unknown option --replace; try 'lunavue import --help'\n"},
        {{"import", "a.csv", "b", "--force=yes"},
         "lunavue import: --force takes no value; try 'lunavue import --help'\n"},
        {{"import", "", "b"}, "lunavue import: an empty name"},
        {{"export"}, "lunavue export: the name of a data file is missing: give NAME or set LUNAVUE_FILE\n"},
        {{"export", "cycles"}, "lunavue export: a format is needed: --ics, --csv"},
        {{"export", "--csv"}, "lunavue export: the name of a data file is missing: give NAME or set LUNAVUE_FILE\n"},
        {{"export", "cycles", "--csv", "--ics"}, "lunavue export: --ics and --csv exclude each other"},
        {{"export", "cycles", "--csv", "out.csv", "more"}, "lunavue export: one more argument than --csv takes: more"},
        {{"export", "--csv", "cycles", "out.csv", "--history"}, "lunavue export: --csv takes no option --history"},
        {{"export", "cycles", "--csv", "--bogus"},
         "lunavue export: unknown option --bogus; try 'lunavue export --help'\n"},
        {{"export", "cycles", "--xml"}, "lunavue export: unknown option --xml; try 'lunavue export --help'\n"},
    };
    // The rows that leave out NAME expect to be told so; a LUNAVUE_FILE from the environment would
    // fill it in.
    const ScopedVariable noDefault(DefaultFileVariable, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        Ran ran = Lunavue(c.arguments);
        EXPECT_EQ(ran.code, 2);
        // The ending of the expected text picks the check. A message that points to --help must be
        // the whole of standard error; any other is looked for as a part and must be followed by
        // the synopsis. So "--type" without a value is compared exactly, while "--type =CRAMPS",
        // with its empty column, has to show the usage.
        if (c.told.ends_with("--help'\n")) {
            EXPECT_EQ(ran.err, c.told);
        } else {
            EXPECT_TRUE(Has(ran.err, c.told)) << ran.err;
            // The synopsis is that of the command in the row's first argument, so a row here must
            // have one.
            EXPECT_TRUE(Has(ran.err, "\nUsage: lunavue " + c.arguments[0] + " ")) << ran.err;
        }
        EXPECT_EQ(ran.out, "");
    }
    EXPECT_TRUE(Files().empty());
}

// Help asked for is a success: code 0, text on standard output and nothing on standard error. In
// the second row some.csv does not exist, and -h at the end still wins over reading it.
TEST_F(CsvCommandTest, HelpIsPrintedOnStandardOutput) {
    struct Case {
        std::vector<std::string> arguments;
        std::string shown;
    } cases[] = {
        {{"import", "--help"}, "Usage: lunavue import FILE.csv [NAME] [--type COLUMN[=DESCRIPTION]]... [--force]\n"},
        {{"import", "some.csv", "name", "-h"}, "Usage: lunavue import FILE.csv [NAME]"},
        {{"export", "--help"}, "Usage: lunavue export [NAME [OUT]] --ics|--csv"},
        {{"--help"}, "  lunavue import FILE.csv [NAME] [--type COLUMN[=DESCRIPTION]]... [--force]\n"},
        {{"--help"}, "  lunavue export [NAME [OUT]] --ics|--csv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        Ran ran = Lunavue(c.arguments);
        EXPECT_EQ(ran.code, 0);
        EXPECT_TRUE(Has(ran.out, c.shown)) << ran.out;
        EXPECT_EQ(ran.err, "");
    }
    EXPECT_TRUE(Files().empty());
}

TEST_F(CsvCommandTest, ExportGoesToStandardOutputOrToANewFileOnly) {
    Write("SAMPLE.DAT", Sample());
    Ran toOutput = Lunavue({"export", "SAMPLE", "--csv"});
    EXPECT_EQ(toOutput.code, 0);
    EXPECT_EQ(toOutput.err, "");
    // Reads the same sample into this test's store, from which CsvRecordsText then gives the text
    // that the command's output must equal.
    ASSERT_EQ(ReadRecordsText(Sample()).outcome, LoadOutcome::Clean);
    EXPECT_EQ(toOutput.out, CsvRecordsText());
    // The options go anywhere around the names, and - is standard output.
    for (std::vector<std::string> arguments : {std::vector<std::string>{"export", "--csv", "SAMPLE", "-"},
                                               std::vector<std::string>{"export", "SAMPLE", "-", "--csv"}}) {
        SCOPED_TRACE(::testing::PrintToString(arguments));
        Ran reordered = Lunavue(arguments);
        EXPECT_EQ(reordered.code, 0);
        EXPECT_EQ(reordered.out, toOutput.out);
    }

    Ran toFile = Lunavue({"export", "SAMPLE", "--csv", "out.csv"});
    EXPECT_EQ(toFile.code, 0);
    EXPECT_EQ(toFile.out, "Wrote out.csv: 708 days of SAMPLE as CSV.\n");
    EXPECT_EQ(Read("out.csv"), toOutput.out);
    // The mask keeps the nine permission bits, which must be exactly read and write for the owner:
    // the export holds personal records, and group and others get nothing.
    EXPECT_EQ(std::filesystem::status(folder_.Path() / "out.csv").permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    // Never over an existing file: not even over the export itself.
    Write("out.csv", "MINE\n");
    // The file now holds other bytes than the export, so an overwriting would show in the
    // comparison below.
    Ran again = Lunavue({"export", "SAMPLE", "--csv", "out.csv"});
    EXPECT_EQ(again.code, 1);
    EXPECT_TRUE(Has(again.err, "lunavue export: out.csv could not be written: File exists (it is never overwritten)"))
        << again.err;
    EXPECT_EQ(Read("out.csv"), "MINE\n");

    Ran missing = Lunavue({"export", "nothing", "--csv", "none.csv"});
    EXPECT_EQ(missing.code, 1);
    EXPECT_EQ(missing.err,
              "lunavue export: nothing: no such file (looked for nothing.dat and nothing.DAT, in any case)\n");
    // The failed export has not left an empty none.csv behind: its input is missing, and the
    // output must not have been created.
    EXPECT_EQ(Files(), (std::set<std::string>{"SAMPLE.DAT", "out.csv"}));
}

TEST_F(CsvCommandTest, ExportThenImportGivesTheSameDataFile) {
    Write("SAMPLE.DAT", Sample());
    ASSERT_EQ(Lunavue({"export", "SAMPLE", "--csv", "sample.csv"}).code, 0);
    Ran ran = Lunavue({"import", "sample.csv", "back"});
    EXPECT_EQ(ran.code, 0) << ran.err;
    EXPECT_EQ(ran.err, "");
    // Byte for byte the file that was exported. The name is given as "back", and the ending .DAT
    // is added.
    EXPECT_EQ(Read("back.DAT"), Sample());
    // No --type is given, as the CSV that export writes brings its day types along. The five
    // counts add up to the days told above them: 92 + 52 + 43 + 29 + 26 = 242.
    EXPECT_EQ(ran.out,
              "Read sample.csv: 708 rows.\n"
              "Took 26 cycle starts, 636 readings and 242 days with a day type (as Lunavue wrote them):\n"
              "  1 CRAMPS             92 days\n"
              "  2 OVULATION PAIN     52 days\n"
              "  3 PMS                43 days\n"
              "  4 HEADACHE           29 days\n"
              "  5 FELT GOOD          26 days\n"
              "Left nothing out.\n"
              "Wrote back.DAT.\n");
}

TEST_F(CsvCommandTest, ImportReplacesADataFileOnlyWithForce) {
    Write("drip.csv", "date,bleeding.value\n2026-11-02,2\n2026-11-30,1\n");
    // Not a data file at all, which makes no difference: what is there is kept for its name, not
    // for its contents.
    Write("CYCLES.DAT", "MY OWN RECORDS\r\n");
    Ran refused = Lunavue({"import", "drip.csv", "CYCLES"});
    EXPECT_EQ(refused.code, 1);
    EXPECT_TRUE(Has(refused.err,
                    "lunavue import: CYCLES.DAT could not be written: File exists (it is replaced only with --force)"))
        << refused.err;
    EXPECT_EQ(Read("CYCLES.DAT"), "MY OWN RECORDS\r\n");
    // The refusal also leaves no temporary file in the folder.
    EXPECT_EQ(Files(), (std::set<std::string>{"CYCLES.DAT", "drip.csv"}));

    Ran forced = Lunavue({"import", "--force", "drip.csv", "CYCLES"});
    EXPECT_EQ(forced.code, 0) << forced.err;
    // Loads the new file into the store, so that the checks look at what was written and not at
    // what the command said.
    ASSERT_EQ(LoadRecordsFile("CYCLES").outcome, LoadStatus::Loaded);
    // Column 23 is November 2026, as the store's day puts December 2026 in column 24. Both
    // bleeding rows have become cycle starts, the 2nd and the 30th.
    EXPECT_EQ(Data.CycleStart(2, 23), 1);
    EXPECT_EQ(Data.CycleStart(30, 23), 1);
}

TEST_F(CsvCommandTest, ImportTellsWhatItTookAndWhatItLeft) {
    // Two rows more: the date of the newest again, and a row of one field too many.
    Write("drip.csv", FileBytes(FIXTURES_DIR "/drip_export.csv") + "\n2026-12-20,,,,,1,false" + std::string(42, ',') +
                          "\n2026-12-21" + std::string(49, ',') + "\n");
    // The first added row has 6 + 42 = 48 commas and so 49 fields, as many as the header; only its
    // date is at fault. The second has 49 commas and 50 fields, one too many. A type without a
    // description is named after its column, so pain.cramps becomes PAIN CRAMPS; a given one is
    // put in capitals.
    Ran ran = Lunavue({"import", "drip.csv", "mine", "--type", "pain.cramps", "--type", "mood.sad=Low mood"});
    EXPECT_EQ(ran.code, 0) << ran.err;
    EXPECT_EQ(ran.out,
              "Read drip.csv: 27 rows.\n"
              "Took 6 cycle starts, 4 readings and 4 days with a day type:\n"
              "  1 PAIN CRAMPS         3 days\n"
              "  2 LOW MOOD            1 day\n"
              "Kept 2 rows from before January 2025 in the file as well.\n"
              "Left 1 excluded reading\n"
              "     1 reading on a cycle start (a start day takes none)\n"
              "     1 reading on the two days after a cycle start (the calendar asks none there)\n"
              "     1 second day type of a day (the first was kept)\n"
              "Could not read 2 rows:\n"
              "  line 27: a second row for 2026-12-20\n"
              "  line 28: more fields than the header has columns\n"
              "Wrote mine.DAT.\n");
    EXPECT_TRUE(std::filesystem::exists(folder_.Path() / "mine.DAT"));
}
// Spotting two weeks into a cycle, after two days without bleeding, starts a cycle as
// drip counts them: import keeps it and says which rows made the short cycle.
TEST_F(CsvCommandTest, ImportNamesACycleUnderFifteenDaysAndTheRowsThatMadeIt) {
    // The starts are 1, 11 and 29 November. The 2nd is none, as there was bleeding the day before;
    // the 11th is one, because dates without a row count as days without bleeding. From the 1st to
    // the 11th are 10 days, under 15 and therefore told; from the 11th to the 29th are 18, which
    // are not.
    Write("drip.csv", "date,bleeding.value\n2026-11-01,2\n2026-11-02,3\n2026-11-11,0\n2026-11-29,2\n");
    Ran ran = Lunavue({"import", "drip.csv", "mine"});
    // A short cycle is only reported: the import still succeeds and writes the file.
    EXPECT_EQ(ran.code, 0) << ran.err;
    EXPECT_EQ(ran.out,
              "Read drip.csv: 4 rows.\n"
              "Took 3 cycle starts, 0 readings and 0 days with a day type:\n"
              "Took 1 cycle shorter than 15 days (a tag in the calendar makes none), from these starts:\n"
              "  10 days, 1 to 11 November 2026:\n"
              "    line 2, Sunday 1 November 2026: bleeding.value 2 after 2 days without bleeding\n"
              "    line 4, Wednesday 11 November 2026: spotting (bleeding.value 0) after 2 days without bleeding\n"
              "Left nothing out.\n"
              "Wrote mine.DAT.\n");
}

TEST_F(CsvCommandTest, ImportTellsEachReadingLeftOutWithItsReason) {
    Write("drip.csv", FileBytes(FIXTURES_DIR "/drip_fever.csv"));
    Ran ran = Lunavue({"import", "drip.csv", "fever"});
    EXPECT_EQ(ran.code, 0) << ran.err;
    // The expected text holds degree signs, so it goes through InTheLocale before it is compared
    // with the output. Four readings are taken and 1 + 3 + 1 + 1 = 6 left, each counted under one
    // reason.
    EXPECT_EQ(ran.out, InTheLocale("Read drip.csv: 12 rows.\n"
                                   "Took 2 cycle starts, 4 readings and 0 days with a day type:\n"
                                   "Left 1 reading on a cycle start (a start day takes none)\n"
                                   "     3 readings on the two days after cycle starts (the calendar asks none there)\n"
                                   "     1 reading above 40.0 \u00b0C (a data file would read it as Fahrenheit)\n"
                                   "     1 reading below 34.5 \u00b0C (no body temperature the entry takes)\n"
                                   "Wrote fever.DAT.\n"));
    // Loading the file back shows that the readings taken reached it, beyond what the report
    // claims.
    ASSERT_EQ(LoadRecordsFile("fever").outcome, LoadStatus::Loaded);
    EXPECT_EQ(Data.HaveTemperatures, true);
}
}  // namespace
