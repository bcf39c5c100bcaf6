/*
 * Cuts the shipped sample short just above its day-types heading and checks what the reading
 * commands tell about the remainder. The test writes two such files into a scratch folder, one
 * merely cut and one with a start added in a later month, then compares each run's exit code and
 * its whole standard error with a table. The store is emptied and the day fixed beforehand,
 * because a start counts as late only against the current month.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/store.h"
#include "records/known_files.h"
#include "tests/support/command_run.h"
#include "tests/support/file_bytes.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/store_day.h"

namespace {
std::string Sample() {
    std::ifstream in(SAMPLES_DIR "/SAMPLE.DAT", std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

class CutFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        Data = Store();
        SetStoreDay(14, 1, 2027);
    }
    void TearDown() override { ForgetLoadedFile(); }
    ScratchFolder folder_{"cut"};
};

// The commands that only read a file cut short go on with what it holds, and say on
// standard error where it ends, with the lines skipped before that in a line of their own.
TEST_F(CutFilesTest, TheCommandsThatReadAFileCutShortWarn) {
    const std::string sample = Sample();
    std::string cut = sample.substr(0, sample.find("The days that have been categorized"));
    WriteFileBytes("cut.DAT", cut);
    cut.replace(cut.find("Temperatures"), 0, " 3 /  1 / 2027\r\n");  // a start after this month
    cut.replace(cut.find("25\r\n"), 2, "26");
    WriteFileBytes("skips.DAT", cut);
    const std::string ends = "File has been retrieved, but it ends early, before the day types.\n";
    struct Case {
        std::vector<std::string> arguments;
        std::string told;
    } cases[] = {
        {{"report", "cut"}, "lunavue report: cut: " + ends},
        {{"status", "cut"}, "lunavue status: cut: " + ends},
        {{"export", "cut", "--csv"}, "lunavue export: cut: " + ends},
        {{"report", "skips"},
         "lunavue report: skips: " + ends +
             "lunavue report: skips: line 29 \" 3 /  1 / 2027\" is kept in the file as it is, not counted: its month "
             "lies after the current month\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[0] + " " + c.arguments[1]);
        Ran ran = RunLunavue(c.arguments);
        EXPECT_EQ(ran.code, 0);
        EXPECT_FALSE(ran.out.empty());
        EXPECT_EQ(ran.err, c.told);
    }
    // Reading must not repair the file or write it back.
    EXPECT_EQ(FileBytes("cut.DAT"), sample.substr(0, sample.find("The days that have been categorized")));
}
}  // namespace
