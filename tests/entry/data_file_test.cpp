/*
 * Saves the global record store as a text data file and loads it again, checking the outcome on a
 * real file system and a test console. The fixture empties Data and fixes the store's day; a test
 * then fills Data through the fixture's helpers or writes file bytes itself, and calls the save or
 * the load. Results are judged by the bytes and names on disk, the cells of Data, the message rows
 * of the screen and the time the device slept. File names are relative to the scratch folder, so
 * nothing here may change the working directory. Tests that alter process-wide state such as the
 * umask, a resource limit or the terminal profile put it back themselves.
 */
#include "entry/data_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/cycle_lengths.h"
#include "console/console.h"
#include "console/terminal_profile.h"
#include "core/month_window.h"
#include "core/store.h"
#include "core/store_invariants.h"
#include "entry/get_data.h"
#include "records/known_files.h"
#include "records/change_history.h"
#include "records/data_file_name.h"
#include "records/record_file.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/store_day.h"
#include "tests/support/test_device.h"

namespace {
// The day comes first here, while the file puts the month first: {29, 3, 2024} is the line " 3 /
// 29 / 2024".
struct Date {
    Int16 day, month, year;
};

// These texts are compared whole with a screen row, so a changed word or full stop in the
// program's message fails the tests that expect it.
const std::string Retrieved = "File has been retrieved successfully.";
const std::string NotFound = "File cannot be found.";
const std::string NotDataFile = "This is not a Lunavue data file; nothing has been loaded.";
// One dropped line gives "1 line was", four give "4 lines were". The number is that of refused
// lines, not of records kept.
std::string Skipped(int lines) {
    return "File has been retrieved, but " + std::to_string(lines) + (lines == 1 ? " line was" : " lines were") +
           " skipped (bad date or value).";
}
// Expected in row 25, under the reason for a failed save in row 24.
const std::string SaveAdvice = "Your records are still in memory; please give another name. Esc/Enter: menu";

// The ending follows the last line too, and an empty string becomes an empty line, which is how an
// unused description appears in the file.
std::string Lines(const std::vector<std::string>& lines, const std::string& end = "\r\n") {
    std::string text;
    for (const std::string& line : lines) text += line + end;
    return text;
}

// A data file put together from its sections; the defaults make a clean file with two
// starts, a reading, a description and a day type in March 2024.
struct Sections {
    // The number of cycles, one less than the start lines, since two starts enclose one cycle; it
    // is 0 for one start and also for none. Kept as text so that a case can write "two" or a
    // million digits.
    std::string count = "1";
    std::vector<std::string> starts = {" 3 /  1 / 2024", " 3 / 29 / 2024"};
    // A day that is not among the starts above: a reading on a start day would be refused and
    // change the counts the cases expect.
    std::vector<std::string> readings = {" 3 /  5 / 2024 =  36.50"};
    // Five entries, empty ones included, because this section has no closing 0 as the readings and
    // the day types have.
    std::vector<std::string> descriptions = {"PMS", "", "", "", ""};
    std::vector<std::string> types = {" 3 /  6 / 2024 =  2"};
    // False leaves out the 0 that closes the readings, so the next heading stands where another
    // reading or the 0 is due.
    bool readingsEnd = true;
};

// Joins the sections in the order of the format. A case names just the section it spoils, as in
// FileText({.count = "-5"}), and the defaults keep the rest valid, so a refusal can be put down to
// that one section.
std::string FileText(const Sections& s, const std::string& end = "\r\n") {
    std::vector<std::string> lines = {"Cycle beginning dates. Num of cycles followed by list.", s.count};
    lines.insert(lines.end(), s.starts.begin(), s.starts.end());
    lines.push_back("Temperatures for days between cycles.");
    lines.insert(lines.end(), s.readings.begin(), s.readings.end());
    if (s.readingsEnd) lines.push_back("0");
    lines.push_back("The five different day types.");
    lines.insert(lines.end(), s.descriptions.begin(), s.descriptions.end());
    lines.push_back("The days that have been categorized");
    lines.insert(lines.end(), s.types.begin(), s.types.end());
    lines.push_back("0");
    return Lines(lines, end);
}

// The records a data file carries, compared field by field so that a failure names
// the first cell that differs.
std::string FirstDifference(const Store& expected, const Store& actual) {
    std::ostringstream out;
    // Days run to GridDays in each column whatever the length of the month, so a value stored on a
    // day the month lacks is found as well.
    for (Int16 column = 1; column <= WindowColumns; ++column) {
        for (Int16 day = 1; day <= GridDays; ++day) {
            auto where = [&] { return " on day " + std::to_string(day) + " of column " + std::to_string(column); };
            if (expected.CycleStart(day, column) != actual.CycleStart(day, column))
                return "CycleStart" + where();
            if (expected.Temperature(day, column) != actual.Temperature(day, column)) {
                // Seventeen significant digits tell any two doubles apart. With the default of
                // six, 36.6 and its nearest neighbour would both print as 36.6 and the message
                // would show no difference.
                out.precision(17);
                out << "Temperature" << where() << ": " << expected.Temperature(day, column) << " became "
                    << actual.Temperature(day, column);
                return out.str();
            }
            if (expected.DayType(day, column) != actual.DayType(day, column)) return "DayType" + where();
        }
    }
    // Numbered from 1, like the day types they describe. FileName is not among the fields
    // compared.
    for (Int16 i = 1; i <= DayTypeCount; ++i)
        if (expected.Description[i].View() != actual.Description[i].View()) return "Description " + std::to_string(i);
    if (expected.HaveCycleData != actual.HaveCycleData) return "HaveCycleData";
    if (expected.HaveTemperatures != actual.HaveTemperatures) return "HaveTemperatures";
    if (expected.HaveDayTypes != actual.HaveDayTypes) return "HaveDayTypes";
    // Compared before the lengths, so that the loop below, bounded by the expected count, covers
    // the lengths of both stores.
    if (expected.CycleCount != actual.CycleCount) return "CycleCount";
    for (Int16 k = 1; k <= expected.CycleCount; ++k)
        if (expected.CycleLength[k] != actual.CycleLength[k]) return "CycleLength " + std::to_string(k);
    return "";
}

// Numbers of records in the store after a load; a plain {} stands for an empty store.
struct Counts {
    int starts = 0, readings = 0, types = 0, descriptions = 0;
};

// Counts in the global Data, not in a store passed to it, so it has to run before anything else
// changes Data.
Counts CountRecords() {
    Counts counts;
    counts.starts = TaggedStartCount();
    for (Int16 column = 1; column <= WindowColumns; ++column) {
        for (Int16 day = 1; day <= GridDays; ++day) {
            double value = Data.Temperature(day, column);
            // A start day holds StartDayMark in its temperature cell, which must not count as a
            // reading. The bound of 1.0 is that of the file format, where a reading of 1.00 is
            // refused and 1.01 is kept.
            if (value > 1.0 && value != StartDayMark) ++counts.readings;
            // Only 1 to 5 are day types a file can carry; a cell may hold other values, such as
            // TypeDue, that are no record of the user's.
            if (Data.DayType(day, column) >= 1 && Data.DayType(day, column) <= 5) ++counts.types;
        }
    }
    for (Int16 i = 1; i <= DayTypeCount; ++i)
        if (!Data.Description[i].Empty()) ++counts.descriptions;
    return counts;
}

// Shared ground of the tests: the device and the scratch folder live as long as one test, while
// the store, the store's day and what the session remembers of loaded files are global and must be
// set afresh in SetUp.
class DataFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Data outlives a test, so records of the one before would otherwise turn up in this one's
        // files.
        ResetStore();
        ForgetLoadedFile();        // no file loaded by a test before this one
        SetStoreDay(20, 3, 2024);  // the window runs from April 2022 to March 2024
        InstallConsoleDevice(&device_);
    }
    // Detaches the device before the fixture is destroyed; the console would otherwise keep a
    // pointer to a dead object.
    void TearDown() override { InstallConsoleDevice(nullptr); }

    // Sets what belongs to a start: its cell, the mark in the temperature cell of the same day,
    // and HaveCycleData. CycleCount and the lengths stay as they were until BuildCycleLengths
    // derives them. The date should lie in the window, where column 1 is the oldest month: April
    // 2022 for the day SetUp chooses.
    static void Tag(Date date) {
        Int16 column = ColumnOf(date.month, date.year);
        Data.CycleStart(date.day, column) = 1;
        Data.Temperature(date.day, column) = StartDayMark;
        Data.HaveCycleData = true;
    }
    // Raises HaveTemperatures for a real reading but never lowers it. Writing 0.0 therefore clears
    // the cell and leaves the flag up, a state that RecordsUnsaved is tested with. On a start day
    // it would overwrite StartDayMark.
    static void Reading(Date date, double value) {
        Data.Temperature(date.day, ColumnOf(date.month, date.year)) = value;
        if (value > 1.0) Data.HaveTemperatures = true;
    }
    // Values outside 1 to 5, such as TypeDue, go into the cell without raising HaveDayTypes, as no
    // day has been categorized by them.
    static void Type(Date date, Int16 type) {
        Data.DayType(date.day, ColumnOf(date.month, date.year)) = type;
        if (type >= 1 && type <= 5) Data.HaveDayTypes = true;
    }
    // The session reads the file the test wrote, as G would: a save over it then replaces
    // what she has seen, and asks nothing.
    static void ReadBefore(const std::string& name) {
        // The bytes need not form a data file: after a load that refuses them, the session still
        // knows what it saw there. Callers can thus use a plain "OLD RECORDS" line as the old
        // content.
        LoadRecordsFile(name);
        // Drops the records just loaded but not the memory of the file, which is kept apart; that
        // is why SetUp calls ForgetLoadedFile besides ResetStore.
        ResetStore();
    }
    // Binary, so that CR LF and odd bytes reach the disk as given. An existing file is emptied and
    // refilled, not replaced: it keeps its permissions, and its other hard links show the new
    // bytes. The stream closes on return, so the next step finds the file complete.
    static void WriteBytes(const std::string& name, const std::string& bytes) {
        std::ofstream out(name, std::ios::binary);
        out << bytes;
    }
    // A file that cannot be opened reads as an empty string, so a missing file shows up as a
    // mismatch in the comparison.
    static std::string ReadBytes(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The files of a folder, less the histories of changes that every save keeps beside
    // its file (tests/records/change_history_test.cpp holds them to account).
    static std::vector<std::string> Entries(const std::string& folder) {
        // Names only, of files and folders alike and without descending. Names that begin with a
        // dot are included, so a temporary file left by a save makes the comparison fail.
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (!IsHistoryName(entry.path().c_str())) names.push_back(entry.path().filename().string());
        // A directory is listed in no set order; sorted names can be compared with a fixed list.
        std::sort(names.begin(), names.end());
        return names;
    }
    // The padding after the message is cut. In a blank row find_last_not_of gives npos, and npos +
    // 1 wraps to 0, so everything is erased and the row reads as "".
    static std::string Row(int row) {
        std::string text = Screen().RowText(row).substr(2);  // messages start in column 3
        text.erase(text.find_last_not_of(' ') + 1);
        return text;
    }

    // SleptMs adds up over the whole test; where several loads or saves are made, a test takes the
    // difference before and after.
    TestDevice device_;
    ScratchFolder folder_{"data"};
};

TEST_F(DataFileTest, SaveWritesTheRecordsInTheFileFormat) {
    // The fill functions capture nothing, so a plain function pointer holds them; they work on the
    // global Data.
    struct Case {
        const char* name;
        void (*fill)();
        std::string expected;
    } cases[] = {
        {"two starts and nothing else",
         [] {
             Tag({1, 3, 2024});
             Tag({29, 3, 2024});
         },
         Lines({"Cycle beginning dates. Num of cycles followed by list.", "1", " 3 /  1 / 2024", " 3 / 29 / 2024",
                "Temperatures for days between cycles.", "0", "The five different day types.", "", "", "", "", "",
                "The days that have been categorized", "0"})},
        {"a single start gives the count 0",
         [] { Tag({5, 3, 2023}); },
         Lines({"Cycle beginning dates. Num of cycles followed by list.", "0", " 3 /  5 / 2023",
                "Temperatures for days between cycles.", "0", "The five different day types.", "", "", "", "", "",
                "The days that have been categorized", "0"})},
        {"readings, day types and descriptions",
         [] {
             // Entered out of order on purpose: the file must list 5 March before 12 December.
             Tag({12, 12, 2023});
             Tag({5, 3, 2023});
             // Written with two decimals, so 36.567 becomes 36.57 in the expected text.
             Reading({10, 3, 2023}, 36.567);
             Reading({11, 3, 2023}, 98.6);
             // ReadingDue, and TypeDue below, occupy cells without being records; neither 12 March
             // nor 15 December appears in the expected lists.
             Reading({12, 3, 2023}, ReadingDue);
             Reading({14, 12, 2023}, 100.2);
             Type({13, 3, 2023}, 2);
             Type({15, 12, 2023}, TypeDue);
             Type({20, 12, 2023}, 5);
             // A start day may have a day type, although it cannot have a reading, because the
             // types have cells of their own.
             Type({12, 12, 2023}, 1);
             Data.Description[1].Assign("PMS");
             Data.Description[3].Assign("FELT GOOD");
             Data.Description[5].Assign("X");
         },
         Lines({"Cycle beginning dates. Num of cycles followed by list.", "1", " 3 /  5 / 2023", "12 / 12 / 2023",
                "Temperatures for days between cycles.", " 3 / 10 / 2023 =  36.57", " 3 / 11 / 2023 =  98.60",
                "12 / 14 / 2023 = 100.20", "0", "The five different day types.", "PMS", "", "FELT GOOD", "", "X",
                "The days that have been categorized", " 3 / 13 / 2023 =  2", "12 / 12 / 2023 =  1",
                "12 / 20 / 2023 =  5", "0"})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetStore();
        c.fill();
        // Tag writes cells and a flag only; this derives CycleCount and the lengths from them.
        BuildCycleLengths();
        ASSERT_TRUE(SaveDataFile("CYCLES"));
        // The whole file is compared byte for byte, so spacing, order and line endings are part of
        // the format that older files rely on.
        EXPECT_EQ(ReadBytes("CYCLES.DAT"), c.expected);
        // The data file alone remains: a temporary file left by the save would be listed here.
        EXPECT_EQ(Entries("."), std::vector<std::string>{"CYCLES.DAT"});
        EXPECT_EQ(Row(24), "");
        // A save that succeeds shows no message and so does not pause. The total over the cases
        // can be used as it is because it stays 0.
        EXPECT_EQ(device_.SleptMs(), 0);
    }
}

TEST_F(DataFileTest, LoadingAFileRestoresItsRecords) {
    WriteBytes("CYCLES.DAT", Lines({"Cycle beginning dates. Num of cycles followed by list.", "1", " 3 /  5 / 2023",
                                    "12 / 12 / 2023", "Temperatures for days between cycles.",
                                    " 3 / 10 / 2023 =  36.57", "12 / 14 / 2023 = 100.20", "0",
                                    "The five different day types.", "PMS", "", "FELT GOOD", "", "X",
                                    "The days that have been categorized", " 3 / 13 / 2023 =  2", "0"}));
    // Description 2 is empty in the file, so this text must be gone afterwards: a load replaces
    // the store and does not merge into it.
    Data.Description[2].Assign("left from before");
    LoadDataFile("CYCLES");
    // The helpers below fill the global Data, so the loaded records are set aside while the
    // expected store is built there.
    const Store loaded = Data;

    ResetStore();
    Tag({5, 3, 2023});
    Tag({12, 12, 2023});
    Reading({10, 3, 2023}, 36.57);
    Reading({14, 12, 2023}, 100.2);
    Type({13, 3, 2023}, 2);
    Data.Description[1].Assign("PMS");
    Data.Description[3].Assign("FELT GOOD");
    Data.Description[5].Assign("X");
    // Set by hand, since a load takes the count from the file and derives no lengths. Calling
    // BuildCycleLengths here would fill CycleLength and make the stores differ.
    Data.CycleCount = 1;
    const Store expected = Data;
    // LoadedStoreViolation takes no argument and examines Data, so the loaded records have to be
    // back in it.
    Data = loaded;

    EXPECT_EQ(FirstDifference(expected, Data), "");
    EXPECT_EQ(LoadedStoreViolation(), nullptr);
    EXPECT_EQ(Row(24), Retrieved);
    // The message stays for five seconds before the load returns.
    EXPECT_EQ(device_.SleptMs(), 5000);
    EXPECT_FALSE(Screen().Bright());
}

// Random stores with readings of two decimals, every kind of description text, and from
// no start at all to a start on every day.
TEST_F(DataFileTest, SavedRecordsComeBackUnchanged) {
    // A fixed seed makes the same stores on each run, so a failure in a given round can be
    // repeated.
    std::mt19937 random(20240320);
    auto chance = [&](double p) { return std::uniform_real_distribution<double>(0.0, 1.0)(random) < p; };
    // Taken in turn, 12 rounds each. At 0.0 the file has no starts at all; at 1.0 each day is a
    // start and none is left for a reading.
    const double startChances[] = {0.0, 0.01, 0.04, 0.2, 1.0};
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(testing::Message() << "store " << round);
        ResetStore();
        double startChance = startChances[round % 5];
        for (Int16 column = 1; column <= WindowColumns; ++column) {
            Int16 month, year;
            MonthOf(column, month, year);
            // The current month is filled to its end, past the store's day of 20 March, since the
            // window is made of whole months.
            for (Int16 day = 1; day <= DaysInMonth(month, year); ++day) {
                // Either a start or a reading: both use the day's temperature cell, and a reading
                // written after Tag would wipe out the start mark.
                if (chance(startChance)) {
                    Tag({day, month, year});
                } else if (chance(0.3)) {
                    // From 1.01 to 999.99 in hundredths, the full range a file carries: 1.00 and
                    // 1000.00 are refused. With two decimals at most, the rounding on saving loses
                    // nothing and the values must come back exactly equal.
                    Reading({day, month, year}, std::uniform_int_distribution<int>(101, 99999)(random) / 100.0);
                }
                // Drawn apart from the start, so start days with a day type occur too.
                if (chance(0.3)) Type({day, month, year}, static_cast<Int16>(std::uniform_int_distribution<int>(1, 5)(random)));
            }
        }
        for (Int16 i = 1; i <= DayTypeCount; ++i) {
            // Lengths from 0 to 255 cover the empty description as well as long ones.
            std::string text(static_cast<size_t>(std::uniform_int_distribution<int>(0, 255)(random)), ' ');
            for (char& ch : text) {
                int code = std::uniform_int_distribution<int>(32, 254)(random);
                // Draws from 32 to 254 and turns 127 into 255, which gives each code from 32 to
                // 255 but 127. Codes below 32 are left out because a description with a control
                // character is refused by the load.
                ch = static_cast<char>(code == 127 ? 255 : code);
            }
            Data.Description[i].Assign(text);
        }
        BuildCycleLengths();
        // Copied after the lengths are derived and before the load, which overwrites Data.
        const Store saved = Data;

        ASSERT_TRUE(SaveDataFile("RANDOM"));
        LoadDataFile("RANDOM");
        // Checked first: a message about skipped lines names the trouble sooner than a difference
        // in some cell.
        ASSERT_EQ(Row(24), Retrieved);
        ASSERT_EQ(LoadedStoreViolation(), nullptr);
        // The load restores the count but not the lengths, which saved has; they are derived again
        // before the two are compared.
        BuildCycleLengths();
        ASSERT_EQ(FirstDifference(saved, Data), "");
    }
}

TEST_F(DataFileTest, MalformedFilesAreToldAndNothingOfThemIsStoredWrongly) {
    // A fixed seed keeps the random bytes the same from run to run, so the case cannot begin to
    // pass or fail by chance.
    std::mt19937 random(4711);
    std::string randomBytes(4096, '\0');
    for (char& byte : randomBytes) byte = static_cast<char>(random());
    const std::string heading = "Cycle beginning dates. Num of cycles followed by list.\r\n";
    const std::string longLine(1000000, 'x');
    const std::string longNumber(1000000, '9');

    // The cases separate two kinds of error. A line of the right form with an impossible value,
    // like " 3 / 32 / 2024", is skipped and counted; a line of the wrong form, like " x /  1 /
    // 2024", makes the load refuse the whole file. A file that ends between lines keeps what was
    // read and says how far it got, once past the count line.
    struct Case {
        const char* name;
        std::string content;
        // Skipped values are judged as the file would write them: 999.996 would become 1000.00 and
        // 1.004 would become 1.00, so both are among the seven refused readings. A second reading
        // or day type for the same day is skipped as well.
        std::string message;
        // What must be in memory afterwards. The count line is checked against the lines in the
        // file, not against these: a count of 4 fits five start lines even though four of them are
        // skipped and one start is stored.
        Counts stored;
    } cases[] = {
        {"a clean file", FileText({}), Retrieved, {2, 1, 1, 1}},
        {"line feeds alone end the lines", FileText({}, "\n"), Retrieved, {2, 1, 1, 1}},
        {"blank lines before a number are passed over",
         FileText({.starts = {" 3 /  1 / 2024", "", "  ", " 3 / 29 / 2024"}}), Retrieved, {2, 1, 1, 1}},
        {"a store without any start", FileText({.count = "0", .starts = {}}), Retrieved, {0, 1, 1, 1}},
        {"a file that ends after its start lines", heading + Lines({"1", " 3 /  1 / 2024", " 3 / 29 / 2024"}),
         "File has been retrieved, but it ends early, before the temperatures.", {2, 0, 0, 0}},
        {"a million-character description is cut", FileText({.descriptions = {longLine, "", "", "", ""}}), Retrieved,
         {2, 1, 1, 1}},

        {"a start after the current month", FileText({.starts = {" 3 /  1 / 2024", " 4 /  1 / 2024"}}), Skipped(1),
         {1, 1, 1, 1}},
        {"days their months do not have",
         FileText({.starts = {" 3 /  1 / 2024", " 4 / 31 / 2023"},
                   .readings = {" 2 / 29 / 2023 =  36.50", " 2 / 29 / 2024 =  36.50"}}),
         Skipped(2), {1, 1, 1, 1}},
        {"months and days out of range",
         FileText({.count = "4", .starts = {" 3 /  1 / 2024", "13 /  1 / 2023", " 0 /  1 / 2023", " 3 /  0 / 2024",
                                             " 3 / 32 / 2024"}}),
         Skipped(4), {1, 1, 1, 1}},
        {"years out of range",
         FileText({.readings = {" 3 /  5 / 2024 =  36.50", " 3 /  6 / 20240 =  36.50", " 3 /  7 /    0 =  36.50",
                                " 3 /  8 / -2024 =  36.50"}}),
         Skipped(3), {2, 1, 1, 1}},
        {"day types outside 1..5",
         FileText({.types = {" 3 /  6 / 2024 =  2", " 3 /  7 / 2024 =  0", " 3 /  8 / 2024 =  6",
                             " 3 /  9 / 2024 =  7", " 3 / 10 / 2024 = -1"}}),
         Skipped(4), {2, 1, 1, 1}},
        {"readings the file cannot carry",
         FileText({.readings = {" 3 /  5 / 2024 =  36.50", " 3 /  6 / 2024 =   1.00", " 3 /  7 / 2024 =   0.50",
                                " 3 /  8 / 2024 = 1000.00", " 3 /  9 / 2024 = 4711.00", " 3 / 10 / 2024 = -36.50",
                                " 3 / 11 / 2024 = 999.996", " 3 / 12 / 2024 = 1.004"}}),
         Skipped(7), {2, 1, 1, 1}},
        {"a reading on a start day, a second reading for a day",
         FileText({.readings = {" 3 /  5 / 2024 =  36.50", " 3 /  1 / 2024 =  36.60", " 3 /  5 / 2024 =  36.70"}}),
         Skipped(2), {2, 1, 1, 1}},
        {"a second day type for a day",
         FileText({.types = {" 3 /  6 / 2024 =  2", " 3 /  6 / 2024 =  3"}}), Skipped(1), {2, 1, 1, 1}},
        {"a description with a control character", FileText({.descriptions = {"PMS", "BAD\x1b[2J", "", "", ""}}),
         Skipped(1), {2, 1, 1, 1}},

        {"an empty file", "", NotDataFile, {}},
        {"only the first heading", heading, NotDataFile, {}},
        {"one line of a million characters", longLine, NotDataFile, {}},
        {"a count of a million digits", FileText({.count = longNumber}), NotDataFile, {}},
        {"random bytes", randomBytes, NotDataFile, {}},
        {"zero bytes", std::string(512, '\0'), NotDataFile, {}},
        {"a count of 30000", FileText({.count = "30000"}), NotDataFile, {}},
        {"a count of -5", FileText({.count = "-5"}), NotDataFile, {}},
        {"a count that is text", FileText({.count = "two"}), NotDataFile, {}},
        {"a count with text behind it", FileText({.count = "1 cycle"}), NotDataFile, {}},
        {"a count larger than the start lines", FileText({.count = "3"}), NotDataFile, {}},
        {"a count smaller than the start lines", FileText({.count = "0"}), NotDataFile, {}},
        {"a month that is text", FileText({.starts = {" 3 /  1 / 2024", " x /  1 / 2024"}}), NotDataFile, {}},
        {"text behind a date", FileText({.starts = {" 3 /  1 / 2024", " 3 / 29 / 2024 = 36.50"}}), NotDataFile, {}},
        {"a date broken over two lines", FileText({.starts = {" 3 /  1 / 2024", " 3 /", " 29 / 2024"}}),
         NotDataFile, {}},
        {"a reading that is text", FileText({.readings = {" 3 /  5 / 2024 =  abc"}}), NotDataFile, {}},
        {"a reading that is not a number", FileText({.readings = {" 3 /  5 / 2024 =    nan"}}), NotDataFile, {}},
        {"a reading with a comma", FileText({.readings = {" 3 /  5 / 2024 =  36,50"}}), NotDataFile, {}},
        {"a reading with an exponent", FileText({.readings = {" 3 /  5 / 2024 = 3.65e1"}}), NotDataFile, {}},
        {"a day type that is text", FileText({.types = {" 3 /  6 / 2024 =  x"}}), NotDataFile, {}},
        {"the readings lack their end", FileText({.readingsEnd = false}), NotDataFile, {}},
        {"the file ends inside a start line", heading + "1\r\n 3 /  1", NotDataFile, {}},
        {"the file ends inside the start list", heading + "1\r\n 3 /  1 / 2024\r\n",
         "File has been retrieved, but it ends early, after 1 of 2 cycle starts.", {1, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes("CASE.DAT", c.content);
        ResetStore();
        // The 15th is in none of the files. If the load kept it, a clean file would give three
        // starts where two are expected, and a refused file would leave one where none is.
        Tag({15, 3, 2024});  // records in memory before the load
        // Row 24 still shows the message of the previous case, often the same text, which would
        // hide a load that says nothing.
        ClearScreen();
        long slept = device_.SleptMs();

        LoadDataFile("CASE");

        EXPECT_EQ(Row(24), c.message);
        EXPECT_EQ(device_.SleptMs() - slept, 5000);
        // Holds for refused and partly read files too: whatever remains in memory must be a store
        // the rest of the program can work with.
        EXPECT_EQ(LoadedStoreViolation(), nullptr);
        Counts stored = CountRecords();
        EXPECT_EQ(stored.starts, c.stored.starts);
        EXPECT_EQ(stored.readings, c.stored.readings);
        EXPECT_EQ(stored.types, c.stored.types);
        EXPECT_EQ(stored.descriptions, c.stored.descriptions);
        // Refusal leaves an empty store, also when good lines came first: without the 0 after the
        // readings, two starts and a reading had been read before the fault.
        if (c.message == NotDataFile) {
            EXPECT_EQ(FirstDifference(Store(), Data), "");
        }
    }
}

TEST_F(DataFileTest, DatesThatLeftTheWindowAreDroppedWithoutAWord) {
    // In June 2022 the window still covers March 2022, so the dates below can be stored and saved.
    SetStoreDay(20, 6, 2022);
    // Five starts make four cycles. Two of the starts are in March 2022, which is outside the
    // window by the time the file is loaded.
    for (Date start : {Date{3, 3, 2022}, Date{31, 3, 2022}, Date{1, 4, 2022}, Date{29, 4, 2022}, Date{27, 5, 2022}})
        Tag(start);
    Reading({10, 3, 2022}, 36.5);
    Reading({10, 4, 2022}, 36.6);
    Type({15, 3, 2022}, 1);
    Type({15, 5, 2022}, 2);
    BuildCycleLengths();
    ASSERT_TRUE(SaveDataFile("OLD"));

    // On 20 March the oldest month of the window is April two years before.
    SetStoreDay(20, 3, 2024);
    LoadDataFile("OLD");
    // A date that is merely too old is no bad line: the plain message comes, without a number of
    // skipped lines.
    EXPECT_EQ(Row(24), Retrieved);
    EXPECT_EQ(Data.CycleCount, 4);  // the file's count, until the list is derived again
    // Left of the five starts are 1 April, 29 April and 27 May; of the readings the one of 10
    // April, of the day types the one of 15 May.
    Counts stored = CountRecords();
    EXPECT_EQ(stored.starts, 3);
    EXPECT_EQ(stored.readings, 1);
    EXPECT_EQ(stored.types, 1);
    EXPECT_EQ(Data.Temperature(10, ColumnOf(4, 2022)), 36.6);
    EXPECT_EQ(Data.DayType(15, ColumnOf(5, 2022)), 2);

    BuildCycleLengths();
    // Three starts enclose two cycles: 1 to 29 April is 28 days, and 29 April to 27 May is 28
    // again.
    EXPECT_EQ(Data.CycleCount, 2);
    // Day 1 of column 1 is 1 April 2022, the very first day of the window, which must be kept.
    EXPECT_EQ(Data.CycleStart(1, 1), 1);
    EXPECT_EQ(Data.CycleLength[1], 28);
    EXPECT_EQ(Data.CycleLength[2], 28);
}

TEST_F(DataFileTest, NamesWithoutAFullStopGetAnExtension) {
    std::filesystem::create_directory("my.dir");
    std::filesystem::create_directory("sub");
    struct Case {
        const char* typed;
        const char* written;
    } cases[] = {
        {"CYCLES", "CYCLES.DAT"},
        {"cycles.txt", "cycles.txt"},
        // Only the file's own name counts, not the folders before it.
        {"my.dir/CYCLES", "my.dir/CYCLES.DAT"},
        {"my.dir/CYCLES.txt", "my.dir/CYCLES.txt"},
        {"sub/CYCLES", "sub/CYCLES.DAT"},
        {"./CYCLES", "CYCLES.DAT"},
        {"sub/../CYCLES", "CYCLES.DAT"},
    };
    // The store is refilled and the file removed in each round; otherwise a file written by an
    // earlier case, such as CYCLES.DAT, could stand in for one that was not written.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        ResetStore();
        Tag({1, 3, 2024});
        ASSERT_TRUE(SaveDataFile(c.typed));
        EXPECT_TRUE(std::filesystem::is_regular_file(c.written));
        std::filesystem::remove(c.written);
    }
    // Nothing but the folders is left, so no case put a file under another name or in another
    // folder as well.
    EXPECT_EQ(Entries("."), (std::vector<std::string>{"my.dir", "sub"}));
    EXPECT_TRUE(Entries("sub").empty());
    EXPECT_TRUE(Entries("my.dir").empty());
}

TEST_F(DataFileTest, LoadingFindsTheFileASaveWrote) {
    std::filesystem::create_directory("my.dir");
    std::filesystem::create_directory("sub");
    // Loading disregards upper and lower case, and adds the extension by the same rule as saving:
    // a file stored as my.dir/CYCLES, without extension, is not found when that name is typed.
    struct Case {
        const char* onDisk;
        const char* typed;
        bool found;
    } cases[] = {
        {"CYCLES.DAT", "CYCLES", true},
        {"CYCLES.dat", "CYCLES", true},
        {"CYCLES.DAT", "cycles", true},
        {"Cycles.Dat", "CYCLES.DAT", true},
        {"sub/CYCLES.DAT", "sub/CYCLES", true},
        // A folder with a full stop in its name gives the file no extension.
        {"my.dir/CYCLES.dat", "my.dir/CYCLES", true},
        {"my.dir/CYCLES.DAT", "my.dir/cycles", true},
        {"my.dir/CYCLES", "my.dir/CYCLES", false},
        {"CYCLES.DAT", "./CYCLES", true},
        {"cycles.dat", "./CYCLES", true},
        {"CYCLES.DAT", "sub/../cycles", true},
        {"CYCLES.DAT", "my.dir/../CYCLES", true},
        {"CYCLES.DAT", "OTHER", false},
        {"CYCLES.DAT", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.onDisk << " loaded as " << c.typed);
        // Written directly and not by a save, since a save would choose the spelling of the
        // extension itself.
        WriteBytes(c.onDisk, FileText({}));
        ClearScreen();
        LoadDataFile(c.typed);
        EXPECT_EQ(Row(24), c.found ? Retrieved : NotFound);
        // False after a failed search even though the case before may have filled the store: a
        // load that finds no file empties it.
        EXPECT_EQ(Data.HaveCycleData, c.found);
        // Only one file may match at a time, as CYCLES.DAT and cycles.dat would both answer to the
        // same typed name.
        std::filesystem::remove(c.onDisk);
    }
}

// A name typed on a screen is in code page 437; the file system gets it in the locale's
// spelling, exactly, or the file is neither written nor found.
TEST_F(DataFileTest, TypedNamesReachTheFileSystemInTheLocalesSpelling) {
    // The profile is global to the program. The checks that follow use EXPECT, not ASSERT, so that
    // a failure still reaches the line that puts it back.
    const TerminalProfile previous = ActiveProfile();
    // In code page 437 the byte 0x84 is a-umlaut and 0x82 is e-acute. The umlaut must become C3 A4
    // in UTF-8 and E4 in ISO-8859-1; plain ASCII has no spelling for it, so the save fails instead
    // of choosing a similar name.
    struct Case {
        const char* charset;
        std::string typed;
        const char* onDisk;  // nullptr: the locale cannot spell the name
    } cases[] = {
        {"UTF-8", "m\x84rz", "m\xc3\xa4rz.DAT"},
        {"ISO-8859-1", "m\x84rz", "m\xe4rz.DAT"},
        {"ISO-8859-1", "caf\x82.txt", "caf\xe9.txt"},
        {"ISO-8859-1", "\xc9\xcd\xbb", nullptr},  // box drawing
        {"ANSI_X3.4-1968", "m\x84rz", nullptr},
        {"ANSI_X3.4-1968", "maerz", "maerz.DAT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.charset << " " << c.typed);
        SetActiveProfile(ProfileFrom(nullptr, nullptr, nullptr, nullptr, c.charset));
        ResetStore();
        Tag({1, 3, 2024});
        ClearScreen();
        bool saved = SaveDataFile(c.typed);
        EXPECT_EQ(saved, c.onDisk != nullptr);
        if (c.onDisk != nullptr) {
            // The exact bytes of the name on disk are compared, not just whether a load finds it
            // again: two matching mistakes in saving and loading would otherwise cancel out.
            EXPECT_EQ(Entries("."), std::vector<std::string>{c.onDisk});
        } else {
            EXPECT_TRUE(Entries(".").empty());
            EXPECT_EQ(Row(24), "The data could not be saved in " + c.typed + ": the locale cannot encode it.");
            EXPECT_EQ(Row(25), SaveAdvice);
            // Nor is a file of a near name found: in UTF-8 the name would be spelled.
            WriteBytes("m\xc3\xa4rz.dat", FileText({}));
        }
        ClearScreen();
        LoadDataFile(c.typed);
        EXPECT_EQ(Row(24), c.onDisk != nullptr ? Retrieved : NotFound);
        EXPECT_EQ(Data.HaveCycleData, c.onDisk != nullptr);
        // Also takes away the file of the near name, so that the next case begins without a data
        // file.
        for (const std::string& name : Entries(".")) std::filesystem::remove(name);
    }
    SetActiveProfile(previous);
}

TEST_F(DataFileTest, PathsShowOnTheScreenInTheCodePage) {
    const TerminalProfile previous = ActiveProfile();
    SetActiveProfile(ProfileFrom(nullptr, nullptr, nullptr, nullptr, "UTF-8"));
    Tag({1, 3, 2024});
    // A failed save tells the path it tried, as the screen spells it.
    EXPECT_FALSE(SaveDataFile("m\x84rz/cycles"));
    // rfind with position 0 tests whether the row starts with this text. What follows is the
    // reason for the failure, which is not fixed here. The path is shown with its extension, as it
    // was tried.
    EXPECT_EQ(Row(24).rfind("The data could not be saved in m\x84rz/cycles.DAT: ", 0), 0u) << Row(24);

    // A name from the command line is in the file system's spelling already.
    WriteBytes("m\xc3\xa4rz.dat", FileText({}));
    ClearScreen();
    GetNamedFile("m\xc3\xa4rz");
    // Eighteen characters, the last one a blank: it shows that the name takes four columns, where
    // its UTF-8 bytes would take five.
    EXPECT_EQ(Screen().RowText(22).substr(0, 18), "   Filename: m\x84rz ");
    EXPECT_EQ(Data.FileName.View(), "m\x84rz");
    EXPECT_EQ(Row(24), Retrieved);
    EXPECT_TRUE(Data.HaveCycleData);
    SetActiveProfile(previous);
}

TEST_F(DataFileTest, AFileThatCannotBeOpenedEmptiesTheRecords) {
    // A folder whose name matches FOLDER with the extension: the search may come upon it, but it
    // cannot be read as a file.
    std::filesystem::create_directory("FOLDER.dat");
    for (const char* name : {"NOSUCH", "FOLDER", "nofolder/CYCLES", "."}) {
        SCOPED_TRACE(name);
        // Filled with one record of several kinds, so that the comparison with an empty store
        // below proves they were cleared.
        ResetStore();
        Tag({1, 3, 2024});
        Reading({5, 3, 2024}, 36.5);
        Data.Description[1].Assign("PMS");
        ClearScreen();
        long slept = device_.SleptMs();

        LoadDataFile(name);

        EXPECT_EQ(FirstDifference(Store(), Data), "");
        EXPECT_EQ(Row(24), NotFound);
        EXPECT_EQ(device_.SleptMs() - slept, 5000);
        EXPECT_FALSE(Screen().Bright());
    }
}

TEST_F(DataFileTest, RepeatedLoadsGiveTheSameRecordsAndLeaveNoFileOpen) {
    WriteBytes("CYCLES.DAT", FileText({}));
    WriteBytes("BROKEN.DAT", FileText({.count = "x"}));
    LoadDataFile("CYCLES");
    const Store first = Data;
    // Each entry of /proc/self/fd is an open descriptor of this process. The listing itself holds
    // one open, but it does so in both counts, so the comparison is not disturbed.
    auto openFiles = [] { return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), {}); };
    // Taken after a first load, so a descriptor opened once and kept for good would not be
    // mistaken for a leak.
    const auto before = openFiles();
    // Three ways through the load: refused, not found, and good. The good file comes last, so Data
    // can be compared with the first load afterwards.
    for (int i = 0; i < 20; ++i) {
        LoadDataFile("BROKEN");
        LoadDataFile("NOSUCH");
        LoadDataFile("CYCLES");
    }
    EXPECT_EQ(openFiles(), before);
    EXPECT_EQ(FirstDifference(first, Data), "");
}

TEST_F(DataFileTest, ASaveReplacesTheOldFileAndKeepsItsPermissions) {
    WriteBytes("CYCLES.DAT", "OLD RECORDS\r\n");
    // Not the 0600 that a new file gets, so the check below can tell kept permissions from fresh
    // ones.
    std::filesystem::permissions("CYCLES.DAT", std::filesystem::perms(0640));
    ReadBefore("CYCLES.DAT");
    Tag({1, 3, 2024});
    ASSERT_TRUE(SaveDataFile("CYCLES"));
    // The heading has 54 characters and CR LF adds two, hence 56.
    EXPECT_EQ(ReadBytes("CYCLES.DAT").substr(0, 56), "Cycle beginning dates. Num of cycles followed by list.\r\n");
    EXPECT_EQ(std::filesystem::status("CYCLES.DAT").permissions(), std::filesystem::perms(0640));
    EXPECT_EQ(Entries("."), std::vector<std::string>{"CYCLES.DAT"});
}

TEST_F(DataFileTest, ANewFileIsForItsOwnerOnlyWhateverTheUmask) {
    Tag({1, 3, 2024});
    // With a mask of 0 nothing is taken away from the permissions a program asks for, and 022
    // takes away only the writing of others; 0600 must come from the save itself.
    for (mode_t mask : {mode_t{0}, mode_t{022}}) {
        SCOPED_TRACE(mask);
        // An existing file would keep its permissions, and the second round would then only see
        // those of the first.
        std::filesystem::remove("CYCLES.DAT");
        mode_t previous = umask(mask);
        bool saved = SaveDataFile("CYCLES");
        // Put back before the ASSERT, which may leave the test at once; the mask belongs to the
        // whole process.
        umask(previous);
        ASSERT_TRUE(saved);
        EXPECT_EQ(std::filesystem::status("CYCLES.DAT").permissions(), std::filesystem::perms(0600));
    }
}

TEST_F(DataFileTest, ASaveForANewFileOnlyLeavesAnExistingOneAlone) {
    WriteBytes("CYCLES.DAT", "OLD RECORDS\r\n");
    Tag({1, 3, 2024});
    // This mode gives no way to replace a file: the save must fail with EEXIST and leave the old
    // bytes and no temporary file.
    SaveResult result = SaveRecordsFile("CYCLES", SaveMode::NewFileOnly);
    EXPECT_FALSE(result.saved);
    EXPECT_EQ(result.error, EEXIST);
    EXPECT_EQ(ReadBytes("CYCLES.DAT"), "OLD RECORDS\r\n");
    EXPECT_EQ(Entries("."), std::vector<std::string>{"CYCLES.DAT"});

    ASSERT_TRUE(SaveRecordsFile("FRESH", SaveMode::NewFileOnly).saved);
    EXPECT_EQ(ReadBytes("FRESH.DAT").substr(0, 56), "Cycle beginning dates. Num of cycles followed by list.\r\n");
    EXPECT_EQ((Entries(".")), (std::vector<std::string>{"CYCLES.DAT", "FRESH.DAT"}));
}

// Tests run as root in CI, where a folder without write permission still takes new
// files; the save then runs in a child process as an ordinary user.
bool SaveAsOrdinaryUser(const char* name) {
    // An ordinary user saves in this very process. As root, the child does it, and its screen, its
    // store and its device are copies: callers learn only whether the save succeeded.
    if (geteuid() != 0) return SaveDataFile(name);
    pid_t child = fork();
    if (child == 0) {
        // The group goes first, because after setuid the process has no right left to change it.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
        // _exit leaves without running exit handlers or flushing output buffers copied from the
        // parent, and without cleaning up the test's folder. Status 0 means saved, 1 not saved, 2
        // that the user could not be changed.
        _exit(SaveDataFile(name) ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A status of 2 or a death by signal is reported as a failure, since a false returned here
    // would otherwise look just like the refused save a test expects.
    if (!WIFEXITED(status) || WEXITSTATUS(status) > 1) ADD_FAILURE() << "the save as an ordinary user did not run";
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(DataFileTest, AFailedSaveKeepsTheOldFileAndTheRecords) {
    const std::string old = "OLD RECORDS\r\n";
    struct Case {
        const char* name;
        const char* folder;  // holds the old file; nullptr: the folder does not exist
        const char* typed;
        // The obstacle that is put in the way; the loop below sets it up just before the save and
        // removes the limits and folder modes right after it.
        enum { InProcess, LimitedFileSize, OrdinaryUser, ReadOnlyFile, UnreadableFolder } how;
    } cases[] = {
        {"a folder that does not exist", nullptr, "missing/CYCLES", Case::InProcess},
        // Also for root, who could write it: its owner made it read-only.
        {"a file without its owner's write permission", "readonly", "readonly/CYCLES", Case::ReadOnlyFile},
        {"a file-size limit", "limit", "limit/CYCLES", Case::LimitedFileSize},
        {"a folder without write permission", "locked", "locked/CYCLES", Case::OrdinaryUser},
        // No lock can be taken there, and two writers would meet unlocked.
        {"a folder that may not be read", "unreadable", "unreadable/CYCLES", Case::UnreadableFolder},
    };
    // Lets the ordinary user pass through the scratch folder; otherwise the save would fail there
    // and not at the obstacle under test.
    std::filesystem::permissions(folder_.Path(), std::filesystem::perms(0755));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.folder != nullptr) {
            std::filesystem::create_directory(c.folder);
            WriteBytes(std::string(c.folder) + "/CYCLES.DAT", old);
            // The session has seen the old file, so the save goes ahead without asking and fails
            // for the reason the case is about.
            ReadBefore(std::string(c.folder) + "/CYCLES.DAT");
        }
        ResetStore();
        Tag({1, 3, 2024});
        Tag({29, 3, 2024});
        Reading({5, 3, 2024}, 36.5);
        Data.Description[1].Assign("PMS");
        BuildCycleLengths();
        // A copy taken before the save, to show afterwards that the failure cost none of the
        // records.
        const Store records = Data;
        ClearScreen();
        long slept = device_.SleptMs();

        bool saved = true;
        if (c.how == Case::LimitedFileSize) {
            rlimit previous{};
            getrlimit(RLIMIT_FSIZE, &previous);
            rlimit limit = previous;
            // The first heading alone takes 56 bytes, so writing the records runs past 64 soon
            // after it.
            limit.rlim_cur = 64;
            // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets
            // the write fail with EFBIG, so it has to be ignored before the limit is set and
            // restored after the limit is lifted.
            auto* previousHandler = signal(SIGXFSZ, SIG_IGN);
            setrlimit(RLIMIT_FSIZE, &limit);
            saved = SaveDataFile(c.typed);
            setrlimit(RLIMIT_FSIZE, &previous);
            signal(SIGXFSZ, previousHandler);
        } else if (c.how == Case::OrdinaryUser) {
            // May be read and entered, but takes no new file, so a temporary file cannot be made
            // in it.
            std::filesystem::permissions(c.folder, std::filesystem::perms(0555));
            saved = SaveAsOrdinaryUser(c.typed);
            std::filesystem::permissions(c.folder, std::filesystem::perms(0755));
        } else if (c.how == Case::UnreadableFolder) {
            // The opposite of the case above: files can be made in the folder, but it cannot be
            // listed or opened for reading.
            std::filesystem::permissions(c.folder, std::filesystem::perms(0333));
            saved = SaveAsOrdinaryUser(c.typed);
            std::filesystem::permissions(c.folder, std::filesystem::perms(0755));
            // Run as root, the save was made in the child, and its message is not on this
            // process's screen.
            if (geteuid() != 0) {
                EXPECT_EQ(Row(24), "The data could not be saved in unreadable/CYCLES.DAT: its folder may not be read.");
            }
        } else if (c.how == Case::ReadOnlyFile) {
            std::filesystem::permissions(std::string(c.folder) + "/CYCLES.DAT", std::filesystem::perms(0444));
            saved = SaveDataFile(c.typed);
            EXPECT_EQ(Row(24), "The data could not be saved in readonly/CYCLES.DAT: Permission denied.");
        } else {
            saved = SaveDataFile(c.typed);
        }

        EXPECT_FALSE(saved);
        EXPECT_EQ(FirstDifference(records, Data), "");
        if (c.folder != nullptr) {
            EXPECT_EQ(ReadBytes(std::string(c.folder) + "/CYCLES.DAT"), old);
            // Only the old file is there: whatever the failed save had begun to write has been
            // removed.
            EXPECT_EQ(Entries(c.folder), std::vector<std::string>{"CYCLES.DAT"});
        } else {
            // A save does not create a missing folder.
            EXPECT_FALSE(std::filesystem::exists("missing"));
        }
        const bool child = c.how == Case::OrdinaryUser || c.how == Case::UnreadableFolder;
        if (!child || geteuid() != 0) {  // a child's screen is its own
            // The common part of the message, with the name as typed plus the extension; the
            // reasons that follow differ from case to case.
            EXPECT_EQ(Row(24).rfind("The data could not be saved in " + std::string(c.typed) + ".DAT: ", 0), 0u)
                << Row(24);
            EXPECT_EQ(Row(25), SaveAdvice);
            EXPECT_EQ(device_.SleptMs() - slept, 5000);
        }
    }
}

// The saved text begins with the first heading; enough to tell new records from old.
bool HoldsRecords(const std::string& bytes) {
    // With position 0 rfind compares at the start only and does not search through the rest.
    return bytes.rfind("Cycle beginning dates. Num of cycles followed by list.\r\n", 0) == 0;
}

std::string LinkTarget(const std::string& link) {
    // The form with an error code does not throw: a path that is no longer a link gives an empty
    // string, and the comparison fails with both values shown.
    std::error_code error;
    return std::filesystem::read_symlink(link, error).string();
}

// A name that is a symbolic link: the file it leads to gets the records by the safe
// save (temporary file beside it, renamed over it), and the link stays as it was.
TEST_F(DataFileTest, ASaveThroughASymbolicLinkWritesItsTargetAndTheLinkStays) {
    const std::string old = "OLD RECORDS\r\n";
    struct Case {
        const char* name;
        // A leading @ stands for the scratch folder's full path, known only at run time:
        // "@/other/real.dat" becomes an absolute target. Other targets are relative to the folder
        // the link is in, so sub/CYCLES.DAT has to hold "../real.dat".
        std::vector<std::pair<std::string, std::string>> links;  // link, what it holds
        const char* typed;
        const char* target;  // the file that must get the records
        // Decides the permissions expected: an existing target keeps its 0640, a created one gets
        // 0600.
        bool targetExisted;
    } cases[] = {
        {"a link beside its target", {{"CYCLES.DAT", "real.dat"}}, "CYCLES", "real.dat", true},
        {"a link into a subfolder", {{"CYCLES.DAT", "sub/real.dat"}}, "CYCLES", "sub/real.dat", true},
        {"a link in a subfolder, leading out of it", {{"sub/CYCLES.DAT", "../real.dat"}}, "sub/CYCLES", "real.dat",
         true},
        {"an absolute link", {{"CYCLES.DAT", "@/other/real.dat"}}, "CYCLES", "other/real.dat", true},
        {"a chain of two links", {{"CYCLES.DAT", "middle"}, {"middle", "sub/real.dat"}}, "CYCLES", "sub/real.dat",
         true},
        {"a dangling link: its target is created", {{"CYCLES.DAT", "sub/new.dat"}}, "CYCLES", "sub/new.dat", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* folder : {"sub", "other"}) std::filesystem::create_directory(folder);
        if (c.targetExisted) {
            WriteBytes(c.target, old);
            std::filesystem::permissions(c.target, std::filesystem::perms(0640));
        }
        for (const auto& [link, to] : c.links)
            std::filesystem::create_symlink(to[0] == '@' ? folder_.Path().string() + to.substr(1) : to, link);
        // Taken after the links and targets are in place, so any further name in these folders
        // afterwards comes from the save.
        const auto before = std::make_pair(Entries("sub"), Entries("other"));
        ResetStore();
        Tag({1, 3, 2024});

        // SaveRecordsFile replaces a target this session has not read, so no ReadBefore is needed
        // here.
        ASSERT_TRUE(SaveRecordsFile(c.typed).saved);

        EXPECT_TRUE(HoldsRecords(ReadBytes(c.target))) << ReadBytes(c.target);
        // symlink_status does not follow links, so a target that had itself been turned into a
        // link would fail.
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(c.target)));
        EXPECT_EQ(std::filesystem::status(c.target).permissions(),
                  std::filesystem::perms(c.targetExisted ? 0640 : 0600));
        for (const auto& [link, to] : c.links) {
            EXPECT_TRUE(std::filesystem::is_symlink(link)) << link;
            EXPECT_EQ(LinkTarget(link), to[0] == '@' ? folder_.Path().string() + to.substr(1) : to) << link;
        }
        // No temporary file is left, in the target's folder or the link's.
        std::vector<std::string> sub = before.first, other = before.second;
        // The dangling link's target is the one new file; sub was empty before, so the list stays
        // sorted.
        if (!c.targetExisted) sub.push_back("new.dat");
        EXPECT_EQ(Entries("sub"), sub);
        EXPECT_EQ(Entries("other"), other);
        // Clears links and targets at the top before the two folders, so the next case can create
        // the same names again.
        for (const auto& entry : std::filesystem::directory_iterator("."))
            if (entry.path().filename() != "sub" && entry.path().filename() != "other")
                std::filesystem::remove(entry.path());
        std::filesystem::remove_all("sub");
        std::filesystem::remove_all("other");
    }
}

// The temporary file goes beside the target: a link in a folder that takes no new file
// still saves, into the folder its target is in.
TEST_F(DataFileTest, ALinkInAFolderWithoutWritePermissionSavesBesideItsTarget) {
    std::filesystem::permissions(folder_.Path(), std::filesystem::perms(0755));
    std::filesystem::create_directory("locked");
    std::filesystem::create_directory("open");
    // Open to others, as is the file in it, because the ordinary user must be able to make the
    // temporary file here and replace the target.
    std::filesystem::permissions("open", std::filesystem::perms(0777));
    WriteBytes("open/real.dat", "OLD RECORDS\r\n");
    std::filesystem::permissions("open/real.dat", std::filesystem::perms(0666));
    ReadBefore("open/real.dat");
    std::filesystem::create_symlink("../open/real.dat", "locked/CYCLES.DAT");
    // Closed only now: the link had to be created in it first.
    std::filesystem::permissions("locked", std::filesystem::perms(0555));
    Tag({1, 3, 2024});

    EXPECT_TRUE(SaveAsOrdinaryUser("locked/CYCLES"));

    // Writing is allowed again so that the folder can be emptied when the test is over.
    std::filesystem::permissions("locked", std::filesystem::perms(0755));
    EXPECT_TRUE(HoldsRecords(ReadBytes("open/real.dat")));
    EXPECT_TRUE(std::filesystem::is_symlink("locked/CYCLES.DAT"));
    EXPECT_EQ(Entries("open"), std::vector<std::string>{"real.dat"});
}

TEST_F(DataFileTest, LinksThatLeadNowhereAFileCouldBeAreAFailedSave) {
    // The first argument is what the link holds, the second the link itself: LOOP.DAT leads to
    // itself, A.DAT and B.DAT to each other.
    std::filesystem::create_symlink("LOOP.DAT", "LOOP.DAT");
    std::filesystem::create_symlink("B.DAT", "A.DAT");
    std::filesystem::create_symlink("A.DAT", "B.DAT");
    // Here the folder of the target is missing, hence ENOENT. A link to a missing file in an
    // existing folder is different: that file is created.
    std::filesystem::create_symlink("nofolder/real.dat", "NOWHERE.DAT");
    struct Case {
        const char* typed;
        int error;
    } cases[] = {{"LOOP", ELOOP}, {"A", ELOOP}, {"NOWHERE", ENOENT}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        Tag({1, 3, 2024});
        SaveResult result = SaveRecordsFile(c.typed);
        EXPECT_FALSE(result.saved);
        EXPECT_EQ(result.error, c.error);
        // The four links are all there is: none was replaced by a file, and no temporary file
        // stayed behind.
        EXPECT_EQ(Entries("."), (std::vector<std::string>{"A.DAT", "B.DAT", "LOOP.DAT", "NOWHERE.DAT"}));
    }
    for (const char* link : {"LOOP.DAT", "A.DAT", "B.DAT", "NOWHERE.DAT"}) std::filesystem::remove(link);
}

// A file with a second name: a rename would part the names, so the records are written
// in place, and both names show them.
TEST_F(DataFileTest, AFileWithOtherHardLinksIsWrittenInPlaceAndKeepsThem) {
    const std::string old = "OLD RECORDS\r\n";
    WriteBytes("CYCLES.DAT", old);
    std::filesystem::permissions("CYCLES.DAT", std::filesystem::perms(0640));
    std::filesystem::create_directory("elsewhere");
    // The second name is in another folder, where a save that knows only the path CYCLES.DAT could
    // not find it to relink it.
    std::filesystem::create_hard_link("CYCLES.DAT", "elsewhere/SAME.DAT");
    ReadBefore("CYCLES.DAT");
    struct stat before {};
    ASSERT_EQ(stat("CYCLES.DAT", &before), 0);
    Tag({1, 3, 2024});

    ASSERT_TRUE(SaveDataFile("CYCLES"));

    struct stat after {};
    ASSERT_EQ(stat("CYCLES.DAT", &after), 0);
    // The same inode shows the file was rewritten. A rename would have put a new inode under
    // CYCLES.DAT and left the old records under the other name.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_nlink, 2u);
    EXPECT_TRUE(HoldsRecords(ReadBytes("CYCLES.DAT")));
    EXPECT_EQ(ReadBytes("elsewhere/SAME.DAT"), ReadBytes("CYCLES.DAT"));
    EXPECT_EQ(std::filesystem::status("CYCLES.DAT").permissions(), std::filesystem::perms(0640));
    // The copy of the old bytes is gone once the new ones are on the disk.
    EXPECT_EQ(Entries("."), (std::vector<std::string>{"CYCLES.DAT", "elsewhere"}));

    // A second save finds the records it wrote, also written in place.
    Tag({29, 3, 2024});
    // Saved through the name that was neither loaded nor saved in this session, and it goes
    // through as a save over known content.
    ASSERT_TRUE(SaveDataFile("elsewhere/SAME"));
    EXPECT_NE(ReadBytes("CYCLES.DAT").find(" 3 / 29 / 2024"), std::string::npos);
    EXPECT_EQ(ReadBytes("elsewhere/SAME.DAT"), ReadBytes("CYCLES.DAT"));
    EXPECT_EQ(Entries("elsewhere"), std::vector<std::string>{"SAME.DAT"});
}

// Written in place, a failed write must not leave a half-written file: the old bytes
// are written back, under every name.
TEST_F(DataFileTest, AFailedWriteInPlaceLeavesTheOldBytesUnderEveryName) {
    struct Case {
        const char* name;
        std::string old;
        rlim_t limit;  // the file-size limit during the save
    } cases[] = {
        // The copy of the old bytes fits, the new records do not: the write fails half way.
        {"the new records pass the limit", "OLD RECORDS\r\n", 64},
        // Not even the copy can be made: the file is never touched.
        {"the old bytes pass the limit", std::string(100, 'x'), 64},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes("CYCLES.DAT", c.old);
        // create_hard_link throws if the name exists, so the link of the round before goes first;
        // in the first round there is nothing to remove, which is no error.
        std::filesystem::remove("OTHER.DAT");
        std::filesystem::create_hard_link("CYCLES.DAT", "OTHER.DAT");
        ResetStore();
        Tag({1, 3, 2024});
        Tag({29, 3, 2024});
        Reading({5, 3, 2024}, 36.5);

        rlimit previous{};
        getrlimit(RLIMIT_FSIZE, &previous);
        rlimit limit = previous;
        limit.rlim_cur = c.limit;
        auto* previousHandler = signal(SIGXFSZ, SIG_IGN);
        setrlimit(RLIMIT_FSIZE, &limit);
        // SaveRecordsFile returns the error number and shows no message, so the cause can be
        // checked as such.
        SaveResult result = SaveRecordsFile("CYCLES");
        // Lifted before the checks, whose own output might go to a file and run into the limit.
        setrlimit(RLIMIT_FSIZE, &previous);
        signal(SIGXFSZ, previousHandler);

        EXPECT_FALSE(result.saved);
        EXPECT_EQ(result.error, EFBIG);
        EXPECT_EQ(ReadBytes("CYCLES.DAT"), c.old);
        EXPECT_EQ(ReadBytes("OTHER.DAT"), c.old);
        // Both names must still belong to one file; equal bytes alone would also be true of two
        // separate copies.
        EXPECT_EQ(std::filesystem::hard_link_count("CYCLES.DAT"), 2u);
        EXPECT_EQ(Entries("."), (std::vector<std::string>{"CYCLES.DAT", "OTHER.DAT"}));
    }
}

// Files beside the data file, as a save finds them.
struct Neighbour {
    // The defaults describe a plain file that a save must leave alone, so {"CYCLES.bak"} needs no
    // more than its name.
    const char* name;
    enum Kind { File, Folder, Link } kind = File;
    // Whether the save must delete it; where false, it must still be there, and a plain file with
    // the same bytes.
    bool removed = false;
    std::string bytes = "what a save was writing\r\n";
    bool otherOwner = false;  // owned by another user (needs root to set up)
};

// A file's fingerprint as the save's copy of old bytes records it: length and FNV-1a.
std::string CopyHeader(const std::string& newBytes) {
    // Offset basis and prime of the 64-bit variant. The multiplication wraps at 64 bits, which
    // unsigned arithmetic guarantees and the hash relies on.
    std::uint64_t hash = 14695981039346656037ull;
    // Unsigned, because a signed char above 127 would be extended with one bits and spoil the
    // upper part of the hash.
    for (unsigned char c : newBytes) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    // At most 72 bytes are needed: 33 of text, 20 digits, a blank, 16 hexadecimal digits, the line
    // feed and the closing zero.
    char header[96];
    std::snprintf(header, sizeof header, "lunavue in-place copy: new bytes %zu %016llx\n", newBytes.size(),
                  static_cast<unsigned long long>(hash));
    return header;
}

TEST_F(DataFileTest, ASaveRemovesOnlyWhatItsOwnEarlierSavesLeftBehind) {
    // Only root can give a file to another user; otherwise that neighbour is passed over, both
    // here and in the checks.
    const bool root = geteuid() == 0;
    const std::string file = "OLD RECORDS\r\n";
    // A leftover is named with a dot, the file's exact name, ".lunavue-" and six letters or
    // digits; five, seven or a hyphen among them do not fit. A trailing ~ marks a copy of old
    // bytes. It may go if its old bytes equal the file now on disk, or if its header fits that
    // file. For cut000 neither is true, so it must stay.
    const Neighbour neighbours[] = {
        // Temporary files of saves that were killed before their rename.
        {".CYCLES.DAT.lunavue-a1B2c3", Neighbour::File, true},
        {".CYCLES.DAT.lunavue-Zz9Yy8", Neighbour::File, true},
        // Copies of old bytes: the save never began to write, or it wrote the new bytes whole.
        {".CYCLES.DAT.lunavue-n0wr1t~", Neighbour::File, true, CopyHeader("NEW RECORDS\r\n") + file},
        {".CYCLES.DAT.lunavue-d0ne00~", Neighbour::File, true, CopyHeader(file) + "OLDER RECORDS\r\n"},
        // A write that may have been cut short: the copy may hold the only whole records.
        {".CYCLES.DAT.lunavue-cut000~", Neighbour::File, false, CopyHeader("NEW RECORDS\r\n") + "OLDER\r\n"},
        {".CYCLES.DAT.lunavue-n0head~", Neighbour::File, false, "no header\r\n"},
        // The user's own files, whatever they look like.
        {"CYCLES.DAT.backup"},
        {"CYCLES.DAT.201226"},
        {"CYCLES.DAT.oldone"},
        {"CYCLES.DAT.a1B2c3"},
        {"CYCLES.DAT.a1b2c3~"},
        {"CYCLES.DAT~"},
        {"CYCLES.bak"},
        {".CYCLES.DAT.lunavue-abcde"},
        {".CYCLES.DAT.lunavue-abcdefg"},
        {".CYCLES.DAT.lunavue-ab-def"},
        {".CYCLES.DAT.lunavue-a1B2c3.bak"},
        {"CYCLES.DAT.lunavue-a1B2c3"},
        {".cycles.dat.lunavue-a1B2c3"},
        {".OTHER.DAT.lunavue-a1B2c3"},  // another file's temporary
        {".CYCLES.DAT.lunavue-d1r2r3", Neighbour::Folder},
        {".CYCLES.DAT.lunavue-l1n2k3", Neighbour::Link},
        {".CYCLES.DAT.lunavue-n0b0dy", Neighbour::File, false, "another user's\r\n", true},
    };
    WriteBytes("CYCLES.DAT", file);
    ReadBefore("CYCLES.DAT");
    WriteBytes("linked.txt", "a file a link leads to\r\n");
    for (const Neighbour& n : neighbours) {
        if (n.otherOwner && !root) continue;
        switch (n.kind) {
            case Neighbour::File: WriteBytes(n.name, n.bytes); break;
            case Neighbour::Folder: std::filesystem::create_directory(n.name); break;
            case Neighbour::Link: std::filesystem::create_symlink("linked.txt", n.name); break;
        }
        if (n.otherOwner) {
            // lchown acts on the name itself and would not follow a link.
            ASSERT_EQ(lchown(n.name, 65534, 65534), 0);
        }
    }
    Tag({1, 3, 2024});

    ASSERT_TRUE(SaveDataFile("CYCLES"));

    for (const Neighbour& n : neighbours) {
        if (n.otherOwner && !root) continue;
        // Looks at the name itself, so a link counts as present whether or not its target exists.
        const bool there = std::filesystem::exists(std::filesystem::symlink_status(n.name));
        EXPECT_EQ(!there, n.removed) << n.name;
        if (there && n.kind == Neighbour::File) {
            EXPECT_EQ(ReadBytes(n.name), n.bytes) << n.name;
        }
    }
    // The link matching the pattern leads here; neither it nor the file behind it may be deleted.
    EXPECT_TRUE(std::filesystem::exists("linked.txt"));
    EXPECT_TRUE(HoldsRecords(ReadBytes("CYCLES.DAT")));
}

// The same clean-up before a save in place, which leaves no copy of its own behind.
TEST_F(DataFileTest, ASaveInPlaceRemovesLeftoversTooAndLeavesNoCopy) {
    WriteBytes("CYCLES.DAT", "OLD RECORDS\r\n");
    // A second name makes the save write in place instead of renaming a temporary file over the
    // old one.
    std::filesystem::create_hard_link("CYCLES.DAT", "OTHER.DAT");
    ReadBefore("CYCLES.DAT");
    WriteBytes(".CYCLES.DAT.lunavue-a1B2c3", "left by a save that was killed\r\n");
    WriteBytes("CYCLES.DAT.backup", "the user's\r\n");
    Tag({1, 3, 2024});
    ASSERT_TRUE(SaveDataFile("CYCLES"));
    // The leftover is gone, the user's backup is not, and the copy of the old bytes made for this
    // save has been removed too.
    EXPECT_EQ(Entries("."), (std::vector<std::string>{"CYCLES.DAT", "CYCLES.DAT.backup", "OTHER.DAT"}));
    EXPECT_EQ(ReadBytes("OTHER.DAT"), ReadBytes("CYCLES.DAT"));
}

// What a save would find on disk against what this session last loaded or saved there.
TEST_F(DataFileTest, ASaveKnowsWhetherTheFileChangedSinceThisSessionLoadedOrSavedIt) {
    const std::string file = FileText({});
    // An ASSERT in a lambda returns from the lambda only; the failure is recorded, and the case
    // goes on to its check.
    auto save = [](const char* name) {
        ResetStore();
        Tag({1, 3, 2024});
        ASSERT_TRUE(SaveRecordsFile(name).saved);
    };
    auto load = [](const char* name) { LoadRecordsFile(name); };
    // Other bytes of the same length, written where the file stands, at once: the same
    // size and as like as not the same tick of the file system's clock.
    auto overwrite = [](const char* path) {
        std::string bytes = ReadBytes(path);
        // The file ends in "0", CR, LF, so the third byte from the end is the closing 0; it
        // becomes 1 and the length stays.
        bytes[bytes.size() - 3] = bytes[bytes.size() - 3] == '0' ? '1' : '0';
        // Opening for both reading and writing does not empty the file, so the bytes are laid over
        // the old ones in the same file.
        std::fstream out(path, std::ios::in | std::ios::out | std::ios::binary);
        out << bytes;
    };
    // Replaced whole, as an editor saves: a new file renamed over the old.
    auto replace = [](const char* path, const std::string& bytes) {
        WriteBytes("replacement", bytes);
        // The path now leads to a different file on disk, even where the bytes are equal; equal
        // bytes must still count as unchanged.
        std::filesystem::rename("replacement", path);
    };
    std::filesystem::create_directory("sub");
    // Each case uses file names of its own, since what the session remembers is not cleared
    // between them. The states expected follow the content of the file finally reached, not its
    // time stamp, the spelling of its path or the link it was named by.
    struct Case {
        const char* name;
        std::function<void()> before;
        const char* typed;
        DiskState found;
    } cases[] = {
        {"no file", [] {}, "NONE", DiskState::Absent},
        {"a file this session never read nor wrote", [&] { WriteBytes("FOREIGN.DAT", file); }, "FOREIGN",
         DiskState::NotSeen},
        {"loaded, untouched", [&] { WriteBytes("LOADED.DAT", file), load("LOADED"); }, "LOADED",
         DiskState::Unchanged},
        {"saved, untouched", [&] { save("SAVED"); }, "SAVED", DiskState::Unchanged},
        {"saved, then saved again", [&] { save("TWICE"), save("TWICE"); }, "TWICE", DiskState::Unchanged},
        {"loaded as .DAT from a name without extension", [&] { WriteBytes("PLAIN.DAT", file), load("PLAIN"); },
         "PLAIN", DiskState::Unchanged},
        {"saved as ./NAME.DAT, checked as NAME", [&] { save("./DOTTED.DAT"); }, "DOTTED", DiskState::Unchanged},
        {"saved in a subfolder, checked through ..", [&] { save("sub/DEEP"); }, "sub/../sub/DEEP.DAT",
         DiskState::Unchanged},
        {"loaded, then rewritten in place with bytes of the same length",
         [&] { WriteBytes("INPLACE.DAT", file), load("INPLACE"), overwrite("INPLACE.DAT"); }, "INPLACE",
         DiskState::Changed},
        {"saved, then rewritten in place", [&] { save("SAVEDIN"), overwrite("SAVEDIN.DAT"); }, "SAVEDIN",
         DiskState::Changed},
        {"loaded, then replaced by other bytes",
         [&] { WriteBytes("REPLACED.DAT", file), load("REPLACED"), replace("REPLACED.DAT", file + "\r\n"); },
         "REPLACED", DiskState::Changed},
        {"loaded, then replaced by the very same bytes",
         [&] { WriteBytes("SAME.DAT", file), load("SAME"), replace("SAME.DAT", file); }, "SAME",
         DiskState::Unchanged},
        {"saved, then made a folder",
         [&] { save("FOLDER"), std::filesystem::remove("FOLDER.DAT"), std::filesystem::create_directory("FOLDER.DAT"); },
         "FOLDER", DiskState::Changed},
        {"loaded, then removed", [&] { WriteBytes("GONE.DAT", file), load("GONE"), std::filesystem::remove("GONE.DAT"); },
         "GONE", DiskState::Absent},
        {"loaded a file that is no data file, then changed",
         [&] { WriteBytes("TEXT.DAT", "shopping list\r\n"), load("TEXT"), WriteBytes("TEXT.DAT", "shopping list!\r\n"); },
         "TEXT", DiskState::Changed},
        {"loaded through a link, its target changed",
         [&] {
             WriteBytes("sub/target.dat", file);
             std::filesystem::create_symlink("sub/target.dat", "VIALINK.DAT");
             load("VIALINK");
             overwrite("sub/target.dat");
         },
         "VIALINK", DiskState::Changed},
        {"loaded its target, checked through a link to it",
         [&] {
             WriteBytes("sub/direct.dat", file);
             load("sub/direct.dat");
             // Made after the load, so the session has never met this name; it must recognise the
             // file behind it.
             std::filesystem::create_symlink("sub/direct.dat", "TODIRECT.DAT");
         },
         "TODIRECT", DiskState::Unchanged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.before();
        DiskCheck check = CheckBeforeSave(c.typed);
        // Turned into a number so that a failure prints something readable for the enumeration.
        EXPECT_EQ(static_cast<int>(check.state), static_cast<int>(c.found));
    }
    // The check only reads.
    EXPECT_EQ(ReadBytes("FOREIGN.DAT"), file);
    // Asking about a file that does not exist must not create it.
    EXPECT_FALSE(std::filesystem::exists("NONE.DAT"));
}

TEST_F(DataFileTest, RecordsAreUnsavedFromTheirEntryUntilALoadOrASave) {
    WriteBytes("CYCLES.DAT", FileText({}));
    // The steps build on one another: each starts from the store and the session's memory as the
    // last one left them, so they cannot be reordered or run alone. The failed save must leave the
    // records unsaved, whereas a load that finds nothing empties the store and leaves nothing to
    // save.
    struct Step {
        const char* what;
        std::function<void()> act;
        bool unsaved;
    } steps[] = {
        {"nothing in memory", [] { ResetStore(); }, false},
        {"a start entered", [] { Tag({1, 3, 2024}); }, true},
        {"saved", [] { ASSERT_TRUE(SaveRecordsFile("MINE").saved); }, false},
        {"a reading added", [] { Reading({5, 3, 2024}, 36.5); }, true},
        {"the reading taken away again", [] { Reading({5, 3, 2024}, 0.0); }, false},
        {"a description changed", [] { Data.Description[2].Assign("BLOATED"); }, true},
        {"a failed save", [] { ASSERT_FALSE(SaveRecordsFile("nofolder/MINE").saved); }, true},
        {"another file loaded", [] { LoadRecordsFile("CYCLES"); }, false},
        {"a day type added", [] { Type({7, 3, 2024}, 3); }, true},
        {"a load that finds nothing", [] { LoadRecordsFile("NOSUCH"); }, false},
        {"every start untagged: nothing a save could keep", [] {
             Tag({1, 3, 2024});
             ResetStore();
             // The start is gone and a lone reading remains, which does not count as unsaved
             // records.
             Reading({5, 3, 2024}, 36.5);
         }, false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_EQ(RecordsUnsaved(), step.unsaved);
    }
}

TEST_F(DataFileTest, AFullDiskIsAFailedWrite) {
    // On Linux a write to /dev/full always fails for lack of space. The writer is called directly
    // on this descriptor, as a save would put its file in a folder instead.
    int fd = open("/dev/full", O_WRONLY | O_CLOEXEC);
    if (fd < 0) GTEST_SKIP() << "no /dev/full here";
    Tag({1, 3, 2024});
    // Cleared so that an error left over from an earlier call cannot pass for the one expected.
    errno = 0;
    EXPECT_FALSE(WriteRecords(fd));
    // Read before close, which may set errno itself; WriteRecords has to hand the cause on to the
    // save's message in the same way.
    EXPECT_EQ(errno, ENOSPC);
    close(fd);
}
}  // namespace

// The program's save keeps what it replaces, in its own words: a first save made the
// file, and undo of a second save gives the first one's bytes back.
TEST_F(DataFileTest, TheProgramsSaveKeepsWhatItReplacesForUndo) {
    // The window now ends in December 2023, and the dates below lie within it.
    SetStoreDay(20, 12, 2023);
    Tag({3, 5, 2023});
    Tag({31, 5, 2023});
    BuildCycleLengths();
    ASSERT_TRUE(SaveDataFile("CYCLES"));
    const std::string first = ReadBytes("CYCLES.DAT");
    Reading({10, 6, 2023}, 36.5);
    // The session wrote this file itself, so the second save replaces known content without
    // asking.
    ASSERT_TRUE(SaveDataFile("CYCLES"));
    // Without a difference between the two files, getting the first one back would prove nothing
    // about the undo.
    ASSERT_NE(ReadBytes("CYCLES.DAT"), first);

    const HistoryResult log = ReadChangeLog("CYCLES");
    ASSERT_EQ(log.problem, HistoryProblem::None);
    // One entry for each save, the older first.
    ASSERT_EQ(log.changes.size(), 2u);
    EXPECT_EQ(log.changes[0].command, "save");
    // The wording counts what was saved and keeps singular and plural apart: 0 readings here, 1
    // reading in the second entry.
    EXPECT_EQ(log.changes[0].what, "the program's save: 2 cycle starts, 0 readings, 0 days with a day type");
    // No file stood there before the first save, and the history records that as a state of its
    // own.
    EXPECT_FALSE(log.changes[0].existed);
    EXPECT_EQ(log.changes[1].what, "the program's save: 2 cycle starts, 1 reading, 0 days with a day type");
    // Takes back the latest change, the second save, so the file returns to its state after the
    // first one and is not removed.
    ASSERT_EQ(UndoChange("CYCLES", false, false).problem, HistoryProblem::None);
    EXPECT_EQ(ReadBytes("CYCLES.DAT"), first);
}
