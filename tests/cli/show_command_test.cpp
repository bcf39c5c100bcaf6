/*
 * Runs the show command on a small data file and compares exit code, output and error text with
 * fixed texts. The fixture writes the file and sets the store's day, on which words such as
 * yesterday depend. One test goes through requests that succeed and then checks that the file is
 * unchanged; the other holds bad options to exit code 2, no output and a message that begins as
 * told.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/store.h"
#include "records/known_files.h"
#include "tests/support/command_run.h"
#include "tests/support/file_bytes.h"
#include "tests/support/locale_text.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/store_day.h"

namespace {
// Today is Thursday 14 January 2027; the window begins with February 2025, so the first
// start and its reading lie before it. A reading of 13 January was set aside by a tag.
const char* const Records =
    "Cycle beginning dates. Num of cycles followed by list.\r\n"
    "2\r\n"
    " 1 /  6 / 2025\r\n"
    "12 / 18 / 2026\r\n"
    " 1 / 12 / 2027\r\n"
    "Temperatures for days between cycles.\r\n"
    " 1 / 10 / 2025 =  36.45\r\n"
    "12 / 22 / 2026 =  98.20\r\n"
    "0\r\n"
    "The five different day types.\r\n"
    "CRAMPS\r\n\r\n\r\n\r\n\r\n"
    "The days that have been categorized\r\n"
    "12 / 19 / 2026 =  1\r\n"
    "0\r\n"
    "Readings set aside by Lunavue.\r\n"
    " 1 / 13 / 2027 =  36.60\r\n"
    "0\r\n";

class ShowCommandTest : public ::testing::Test {
protected:
    // Data outlives a single test, so each one begins with a fresh Store. GoogleTest constructs
    // the fixture before it calls SetUp, so folder_ exists by the time days.DAT is written under
    // its relative name.
    void SetUp() override {
        Data = Store();
        SetStoreDay(14, 1, 2027);
        WriteFileBytes("days.DAT", Records);
    }
    void TearDown() override { ForgetLoadedFile(); }
    ScratchFolder folder_{"show"};
};

// The start itself is cycle day 1, so 10 January 2025, four days after the start of 6 January, is
// day 5. A date before the first start has no cycle day, yet asking for it is no error. --last
// counts days that hold something, not calendar days: from 14 January, 3 reaches back to 22
// December.
TEST_F(ShowCommandTest, TellsADayOfTheWholeHistoryOrTheLastDaysThatHoldSomething) {
    struct Case {
        std::vector<std::string> arguments;
        std::string out;
    } cases[] = {
        {{"--date", "2025-01-10"}, "Fri 10 Jan 2025, cycle day 5: temperature 36.45 \u00b0C\n"},
        {{"--date", "2026-12-22"}, "Tue 22 Dec 2026, cycle day 5: temperature 98.20 \u00b0F\n"},
        {{"--date", "2026-12-19"}, "Sat 19 Dec 2026, cycle day 2: day type 1 (CRAMPS)\n"},
        {{"--date", "yesterday"}, "Wed 13 Jan 2027, cycle day 2: set aside: temperature 36.60 \u00b0C\n"},
        {{"--date", "2024-12-31"}, "Tue 31 Dec 2024: nothing recorded\n"},
        {{"--last", "3"},
         "Tue 22 Dec 2026, cycle day 5: temperature 98.20 \u00b0F\n"
         "Tue 12 Jan 2027, cycle day 1: cycle start\n"
         "Wed 13 Jan 2027, cycle day 2: set aside: temperature 36.60 \u00b0C\n"},
        {{},
         "Mon 6 Jan 2025, cycle day 1: cycle start\n"
         "Fri 10 Jan 2025, cycle day 5: temperature 36.45 \u00b0C\n"
         "Fri 18 Dec 2026, cycle day 1: cycle start\n"
         "Sat 19 Dec 2026, cycle day 2: day type 1 (CRAMPS)\n"
         "Tue 22 Dec 2026, cycle day 5: temperature 98.20 \u00b0F\n"
         "Tue 12 Jan 2027, cycle day 1: cycle start\n"
         "Wed 13 Jan 2027, cycle day 2: set aside: temperature 36.60 \u00b0C\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        std::vector<std::string> arguments = {"show", "days"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        Ran ran = RunLunavue(arguments);
        EXPECT_EQ(ran.code, 0) << ran.err;
        EXPECT_EQ(ran.err, "");
        // The degree sign is written differently from one character set to another, so the
        // expected text goes through InTheLocale first.
        EXPECT_EQ(ran.out, InTheLocale(c.out));
    }
    EXPECT_EQ(FileBytes("days.DAT"), Records);  // only read
}

TEST_F(ShowCommandTest, BadOptionsAreUsageErrors) {
    struct Case {
        std::vector<std::string> arguments;
        std::string told;
    } cases[] = {
        {{"show", "days", "--date", "2027-02-30"}, "lunavue show: --date 2027-02-30: no such date"},
        {{"show", "days", "--date", "today", "--last", "2"}, "lunavue show: --date or --last, not both\n"},
        {{"show", "days", "--last", "0"}, "lunavue show: --last takes a number of days, as 7, not 0\n"},
        {{"show", "days", "--last", "x"}, "lunavue show: --last takes a number of days, as 7, not x\n"},
        {{"show", "days", "other"}, "lunavue show: one name at most; this is one more: other\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.told);
        Ran ran = RunLunavue(c.arguments);
        EXPECT_EQ(ran.code, 2);
        EXPECT_EQ(ran.out, "");
        // rfind with position 0 can match only at the very beginning, so told is a prefix. The
        // first case ends without a line break and so allows more text after it.
        EXPECT_EQ(ran.err.rfind(c.told, 0), 0u) << ran.err;
    }
}
}  // namespace
