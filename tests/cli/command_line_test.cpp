/*
 * Runs tables of argument lists through ParseCommandLine and compares the command, name, problem
 * and suggestion that come back, with LUNAVUE_FILE and the files in the folder set up where they
 * matter. A second part walks the option tables and looks for their entries in the printed help
 * and in the manual's source. The last part fills the one shared store with sample records and
 * follows them through the cycle lengths, the data file's text and the prediction. There the order
 * counts: the store is reset, the day is set, the sample is filled, and only then is anything
 * computed from it.
 */
#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "analysis/cycle_lengths.h"
#include "analysis/processing.h"
#include "cli/commands.h"
#include "core/month_window.h"
#include "core/store.h"
#include "core/store_invariants.h"
#include "core/walks.h"
#include "records/record_text.h"
#include "records/sample_records.h"
#include "tests/support/scoped_variable.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/store_day.h"

namespace {
// The arguments after the program's name.
CommandLine Parse(const std::vector<const char*>& arguments) {
    // The first element stands where main gets the program's name, so the arguments proper begin
    // at index 1. The array of pointers is gone when this returns, while the strings stay the
    // caller's.
    std::vector<const char*> argv = {"lunavue"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return ParseCommandLine(static_cast<int>(argv.size()), argv.data());
}

TEST(CommandLineParse, EachFormIsTakenAndEveryOtherRefused) {
    struct Case {
        std::vector<const char*> arguments;
        Command command;
        std::string name;
        std::string problem;  // for a usage error
        // True in the rows where an option itself was not understood: unknown, lacking its value,
        // or given one it does not take. An empty name or one argument too many is a usage error
        // too, but leaves it false.
        bool optionFault = false;
    } cases[] = {
        {{}, Command::Run, "", ""},
        {{"cycles"}, Command::Run, "cycles", ""},
        {{"records/märz.dat"}, Command::Run, "records/märz.dat", ""},
        {{"--", "-odd"}, Command::Run, "-odd", ""},
        {{"--help"}, Command::Help, "", ""},
        {{"-h"}, Command::Help, "", ""},
        {{"--version"}, Command::Version, "", ""},
        {{"--sample", "try"}, Command::Sample, "try", ""},
        {{"--sample=try"}, Command::Sample, "try", ""},
        {{"--sample", "-"}, Command::Sample, "-", ""},
        {{"--sample"}, Command::UsageError, "", "--sample needs the name of the file to write", true},
        {{"--sample", "--help"}, Command::UsageError, "", "--sample needs the name of the file to write", true},
        {{"--sample", ""}, Command::UsageError, "", "an empty name", false},
        {{"--sample="}, Command::UsageError, "", "an empty name", false},
        {{"--bogus"}, Command::UsageError, "", "unknown option --bogus", true},
        {{"--bogus=1"}, Command::UsageError, "", "unknown option --bogus", true},
        {{"--version=2"}, Command::UsageError, "", "--version takes no value", true},
        {{"-"}, Command::Run, "-", ""},
        {{"one", "two"}, Command::UsageError, "two", "one name at most; this is one more:", false},
        {{"--help", "--version"}, Command::UsageError, "--version", "one option at a time:", false},
        {{"cycles", "--help"}, Command::UsageError, "--help", "one option at a time:", false},
        {{"-h", "cycles"}, Command::UsageError, "cycles", "one name at most; this is one more:", false},
        {{"--sample", "a", "b"}, Command::UsageError, "b", "one name at most; this is one more:", false},
    };
    // Without this a LUNAVUE_FILE set in the tester's own environment would supply the name in the
    // first row, which expects none.
    const ScopedVariable noDefault(DefaultFileVariable, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        CommandLine line = Parse(c.arguments);
        EXPECT_EQ(line.command, c.command);
        EXPECT_EQ(std::string(line.name), c.name);
        EXPECT_EQ(line.problem, c.problem);
        EXPECT_EQ(line.optionFault, c.optionFault);
    }
}

// A word after help has to be a command, so "bogus" is refused, while "--help" and "help" in that
// place give the general help with an empty name. Of three words it is the third that is reported
// as one too many.
TEST(CommandLineParse, HelpNamesTheUsageOrACommand) {
    struct Case {
        std::vector<const char*> arguments;
        Command command;
        std::string name;
        std::string problem;
    } cases[] = {
        {{"help"}, Command::Help, "", ""},
        {{"help", "status"}, Command::Help, "status", ""},
        {{"help", "report"}, Command::Help, "report", ""},
        {{"help", "--help"}, Command::Help, "", ""},
        {{"help", "help"}, Command::Help, "", ""},
        {{"help", "bogus"}, Command::UsageError, "bogus", "help: no such command:"},
        {{"help", "report", "add"}, Command::UsageError, "add", "help takes one command at most; this is one more:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        CommandLine line = Parse(c.arguments);
        EXPECT_EQ(line.command, c.command);
        EXPECT_EQ(std::string(line.name), c.name);
        EXPECT_EQ(line.problem, c.problem);
    }
}

// The rows mark both sides of the limit. Swapped, missing and added letters and a capital are
// forgiven, but short words get less room: "stat" lacks two letters of "status" and is taken for
// it, "a" lacks two of "add" and is not.
TEST(CommandLineParse, AnUnknownWordNearACommandIsTakenForASlip) {
    struct Case {
        const char* word;
        const char* nearest;  // "": none near enough
    } cases[] = {
        {"reprot", "report"}, {"exprot", "export"}, {"improt", "import"}, {"repotr", "report"},
        {"rport", "report"},  {"reports", "report"}, {"Report", "report"}, {"statsu", "status"},
        {"stat", "status"},   {"grpah", "graph"},   {"chrat", "chart"},   {"ad", "add"},
        {"adds", "add"},      {"hlep", "help"},     {"hepl", "help"},     {"rpeort", "report"},
        {"cycles", ""},       {"sample", ""},       {"a", ""},            {"stats", "status"},
        {"", ""},             {"try", ""},          {"xyz", ""},          {"exit", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(NearestCommand(c.word), c.nearest);
    }
}

// A slip is told as one unless a file answers to the word: then it is the program's start.
TEST(CommandLineParse, ASlipIsToldUnlessAFileHasThatName) {
    // The files are created by bare name and looked for by bare name, so the scratch folder has to
    // be in place before them.
    ScratchFolder folder("slip");
    // One file has the data file's ending and the other has none, and both are empty: that a file
    // of the name exists is enough, whatever is in it.
    std::ofstream("exprot.DAT") << "";
    std::ofstream("improt") << "";
    const ScopedVariable noDefault(DefaultFileVariable, nullptr);
    // No file answers to "./reprot" or "reprot.dat", yet they are no slips: a path, an ending or a
    // preceding "--" marks the word as a file's name. In the second row the slip is told in
    // preference to the surplus name.
    struct Case {
        std::vector<const char*> arguments;
        Command command;
        std::string suggestion;
    } cases[] = {
        {{"reprot"}, Command::UsageError, "report"},
        {{"reprot", "cycles"}, Command::UsageError, "report"},
        {{"exprot"}, Command::Run, ""},
        {{"improt"}, Command::Run, ""},
        {{"./reprot"}, Command::Run, ""},
        {{"reprot.dat"}, Command::Run, ""},
        {{"--", "reprot"}, Command::Run, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        CommandLine line = Parse(c.arguments);
        EXPECT_EQ(line.command, c.command);
        EXPECT_EQ(std::string(line.suggestion), c.suggestion);
        // For a slip the name still holds the word as it was typed, so that the message can show
        // it beside the suggestion.
        if (c.command == Command::UsageError) {
            EXPECT_EQ(std::string(line.name), c.arguments[0]);
        }
    }
}

// LUNAVUE_FILE names the file to load when the program is started without a name, and
// changes nothing else.
TEST(CommandLineParse, TheDefaultFileStandsForALeftOutName) {
    // An empty variable counts as one not set, and "--" alone is no name, so the default still
    // steps in after it. With --help the name stays empty, and with --sample or a subcommand it is
    // the one from the arguments.
    struct Case {
        const char* variable;  // nullptr: not set
        std::vector<const char*> arguments;
        Command command;
        std::string name;
    } cases[] = {
        {"records/cycles", {}, Command::Run, "records/cycles"},
        {"cycles", {"--"}, Command::Run, "cycles"},
        {"records/cycles", {"other"}, Command::Run, "other"},
        {"", {}, Command::Run, ""},
        {nullptr, {}, Command::Run, ""},
        {"cycles", {"--help"}, Command::Help, ""},
        {"cycles", {"--sample", "try"}, Command::Sample, "try"},
        {"cycles", {"report"}, Command::Subcommand, "report"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments) + " with " + (c.variable ? c.variable : "nothing set"));
        // Made inside the loop, so that each row runs under its own value and none is left over
        // for the next.
        const ScopedVariable variable(DefaultFileVariable, c.variable);
        CommandLine line = Parse(c.arguments);
        EXPECT_EQ(line.command, c.command);
        EXPECT_EQ(std::string(line.name), c.name);
    }
}

// An option as roff spells it in the manual: every minus escaped.
std::string InManual(std::string_view option) {
    // "--help" becomes \-\-help, which is then searched for letter by letter in the manual's
    // source.
    std::string spelled;
    for (char c : option) spelled += c == '-' ? std::string("\\-") : std::string(1, c);
    return spelled;
}

// The options of the encrypted files, which the manual is yet to describe (it is being
// rewritten). Each one is held to be absent from it, so that the manual's new text
// takes it off this list, and from then on it is looked for like every other.
// What print writes, which it must write whole.
template <typename Print>
std::string Printed(Print print) {
    // The printing functions write to a FILE*, so their text takes the way over a temporary file
    // that has no name to clean up: closing it removes it.
    std::FILE* to = std::tmpfile();
    EXPECT_TRUE(print(to));
    // Between writing and reading the same stream C asks for a repositioning; this one also sets
    // the reading to the start.
    std::rewind(to);
    std::string text;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, to)) > 0) text.append(buffer, got);
    std::fclose(to);
    return text;
}

// The table is what the help prints and what the manual describes: an option added to
// a command shows in its --help, with its value, and is looked for in the manual.
TEST(CommandTable, EveryOptionIsInItsHelpAndInTheManual) {
    std::ifstream in(std::string(PAGES_DIR) + "/../man/lunavue.1");
    const std::string manual{std::istreambuf_iterator<char>(in), {}};
    // A manual that could not be opened reads as empty text. Stopping here tells that once,
    // instead of as a failure for each option below.
    ASSERT_FALSE(manual.empty());
    // The help is a copy of its own, but the options are only a view into the command's table,
    // which must outlive the list.
    struct Checked {
        std::string name;
        std::string help;
        std::span<const OptionSpec> options;
    };
    std::vector<Checked> all;
    // The callback captures nothing, so the list travels through the untyped context pointer; the
    // cast inside has to name exactly the type whose address is passed at the end.
    ForEachCommand(
        [](const CommandEntry& command, void* context) {
            std::string help = Printed([&](std::FILE* to) { return PrintCommandHelp(command, to); });
            static_cast<std::vector<Checked>*>(context)->push_back({command.name, help, command.options});
        },
        &all);
    // Counted before the program's own entry is added. A new command needs this number raised,
    // which also guards against a walk that visits too few and lets the loop pass with little
    // checked.
    ASSERT_EQ(all.size(), 12u);
    all.push_back({"lunavue", Printed(PrintUsage), ProgramOptions()});
    for (const Checked& command : all) {
        SCOPED_TRACE(command.name);
        // Set once --help is met among the options, so that a command without it fails after the
        // loop.
        bool help = false;
        for (const OptionSpec& option : command.options) {
            SCOPED_TRACE(option.name);
            help = help || std::string_view(option.name) == "--help";
            const std::string named = std::string(option.name) + (option.value ? std::string(" ") + option.value : "");
            // An option's help text has to show it after two spaces and together with its value's
            // name, as in "  --type COLUMN". The next check wants that whole text in the printed
            // help.
            EXPECT_NE(std::string_view(option.help).find("  " + named), std::string_view::npos) << option.help;
            EXPECT_NE(command.help.find(option.help), std::string::npos);
            EXPECT_NE(manual.find(InManual(option.name)), std::string::npos);
            if (option.value != nullptr) {
                EXPECT_NE(option.needs, nullptr) << "a missing value is told in its words";
            }
        }
        EXPECT_TRUE(help);
    }
}

class SampleRecordsTest : public ::testing::Test {
protected:
    void SetUp() override { ResetStore(); }
};

// Whatever the date, the sample is plausible records that every screen can show: the
// calendar editor would accept its lengths, a data file carries it unchanged, and both
// methods have something to say.
TEST_F(SampleRecordsTest, AnyDateGivesPlausibleRecordsUpToThatDay) {
    struct Date {
        Int16 day, month, year;
    } dates[] = {{24, 12, 2026}, {1, 1, 2027}, {29, 2, 2028}, {31, 7, 2031}, {5, 3, 2026}};
    for (const Date& today : dates) {
        SCOPED_TRACE(std::to_string(today.day) + "." + std::to_string(today.month) + "." + std::to_string(today.year));
        // The sample depends on the store's day, so the day comes first. The store is not reset
        // between the dates: each sample has to come out right after the one before.
        SetStoreDay(today.day, today.month, today.year);
        FillSampleRecords();
        EXPECT_EQ(StoreInvariantViolation(), nullptr);
        EXPECT_TRUE(Data.HaveCycleData && Data.HaveTemperatures && Data.HaveDayTypes);
        EXPECT_EQ(BuildCycleLengths(), CycleLengthsPlausible);
        EXPECT_GE(Data.CycleCount, 20);
        for (Int16 i = 1; i <= DayTypeCount; ++i) EXPECT_FALSE(Data.Description[i].Empty());

        // Nothing after today, and the last reading is recent.
        Int16 lastDay = 0, lastColumn = 0;
        // The last cell that passes wins, so this counts on the cells being visited from the
        // oldest to the newest.
        ForEachCell([&](Int16 day, Int16 column) {
            double reading = Data.Temperature(day, column);
            // Cells can also hold marks instead of temperatures; those for a reading due and for a
            // start day are passed over.
            if (reading > ReadingDue && reading != StartDayMark) lastDay = day, lastColumn = column;
        });
        // The newest reading has to lie in the last month of the window and not after today. For 1
        // January 2027 that leaves only the 1st itself.
        EXPECT_EQ(lastColumn, WindowColumns);
        EXPECT_LE(lastDay, today.day);

        // A data file carries the sample unchanged.
        const std::string text = RecordsText();
        ReadReport report = ReadRecordsText(text);
        EXPECT_EQ(report.outcome, LoadOutcome::Clean);
        EXPECT_EQ(RecordsText(), text);

        // Reading the text has filled the store anew, so the lengths are built again before the
        // prediction runs on them.
        BuildCycleLengths();
        static PredictionResults results;
        ASSERT_TRUE(RunPrediction(results));
        EXPECT_GT(results.MeanCycleLength, 26.0);
        EXPECT_LT(results.MeanCycleLength, 31.0);
        // Most cycles show the rise after ovulation.
        EXPECT_GE(results.ShiftCount * 4, Data.CycleCount * 3);
    }
}

TEST_F(SampleRecordsTest, TheSameDateGivesTheSameRecords) {
    SetStoreDay(24, 12, 2026);
    FillSampleRecords();
    const std::string first = RecordsText();
    // The second filling starts from an emptied store, so that equal text cannot come from
    // leftovers. The day is not set again: the test counts on the one set above outlasting the
    // reset.
    ResetStore();
    FillSampleRecords();
    EXPECT_EQ(RecordsText(), first);
}
}  // namespace
