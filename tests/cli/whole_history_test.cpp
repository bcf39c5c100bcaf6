// A file that reaches years past the 24 months the calendar shows keeps every line of
// them through every command that writes it, plain and encrypted.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "core/dates.h"
#include "core/store.h"
#include "records/age_file.h"
#include "records/age_format.h"
#include "records/known_files.h"
#include "tests/support/command_run.h"
#include "tests/support/file_bytes.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/store_day.h"
#include "tests/support/three_years.h"

namespace {
// Today is Thursday 14 January 2027; the records begin in December 2023.
class WholeHistoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        Data = Store();
        SetStoreDay(14, 1, 2027);
        unsetenv("LUNAVUE_IDENTITY");
        SetIdentityFile("");
        records_ = ThreeYearsOfRecords(14, 1, 2027);
        WriteFileBytes("years.DAT", records_);
    }
    void TearDown() override { ForgetLoadedFile(); }
    ScratchFolder folder_{"years"};
    std::string records_;
};

// The records with one more reading line, in its place among the others.
std::string WithReading(std::string records, const std::string& before, const std::string& line) {
    records.insert(records.find(before), line);
    return records;
}

TEST_F(WholeHistoryTest, EveryWriterKeepsEveryLineOfEveryYear) {
    ASSERT_NE(records_.find("12 /  6 / 2023"), std::string::npos) << "the records were meant to begin in 2023";
    Ran added = RunLunavue({"add", "years", "--temp", "36.55"});
    ASSERT_EQ(added.code, 0) << added.err;
    EXPECT_EQ(added.err, "");
    const std::string withReading = WithReading(records_, "0\r\nThe five", " 1 / 14 / 2027 =  36.55\r\n");
    EXPECT_TRUE(FileBytes("years.DAT") == withReading);

    X25519Identity key;
    NewIdentity(key);
    WriteFileBytes("key.txt", IdentityText(key) + "\n");
    ASSERT_EQ(RunLunavue({"encrypt", "years", "--recipient", RecipientText(key.recipient)}).code, 0);
    Ran sealedAdd = RunLunavue({"add", "years", "--temp", "36.65", "--date", "yesterday", "--identity", "key.txt"});
    ASSERT_EQ(sealedAdd.code, 0) << sealedAdd.err;
    Ran decrypted = RunLunavue({"decrypt", "years", "--identity", "key.txt"});
    ASSERT_EQ(decrypted.code, 0) << decrypted.err;
    std::string replaced = withReading;
    replaced.replace(replaced.find(" 1 / 13 / 2027 =  36.42"), 23, " 1 / 13 / 2027 =  36.65");
    // Compared whole, without printing three years of lines when they differ.
    EXPECT_TRUE(FileBytes("years.DAT") == replaced);

    // The oldest day is there to be shown, as a day of its cycle.
    Ran shown = RunLunavue({"show", "years", "--date", "2023-12-06"});
    EXPECT_EQ(shown.out, "Wed 6 Dec 2023, cycle day 1: cycle start\n");
}
}  // namespace
