// The history of a data file's changes: undo puts back exactly the bytes a change
// replaced, ten and more steps back and forward again, for a plain and an encrypted file
// alike; the history of an encrypted file never holds anything plain on the disk; it is
// bounded, told by log, and never taken for a data file.
#include "records/change_history.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "records/age_file.h"
#include "records/age_format.h"
#include "records/data_file_name.h"
#include "records/record_file.h"
#include "tests/support/age_decrypted.h"
#include "tests/support/command_run.h"
#include "tests/support/file_bytes.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/store_day.h"

namespace {
namespace fs = std::filesystem;

constexpr const char* History = ".cycles.DAT.lunavue-history";

// A moment of the test's day with a time of day, as main reads one.
Moment At(Int16 hour, Int16 minute) {
    Moment now = StoreMoment();
    now.time = {hour, minute};
    return now;
}

// Two files' bytes compared, told by their lengths and where they part (a data file's
// bytes in full would bury the failure).
::testing::AssertionResult Same(const std::string& got, const std::string& expected) {
    if (got == expected) return ::testing::AssertionSuccess();
    size_t at = 0;
    while (at < got.size() && at < expected.size() && got[at] == expected[at]) ++at;
    return ::testing::AssertionFailure() << got.size() << " bytes where " << expected.size()
                                         << " were expected, parting at byte " << at;
}

// The day N days before the store's day, as add takes it.
std::string DaysAgo(int days) {
    std::string day = "-";  // piece by piece: g++ 12 at -O3 takes the joined temporary for an overlap
    day += std::to_string(days);
    return day;
}

// "undo to version 3": where a walk through the versions is.
std::string Step(const char* what, int version) {
    std::string text = what;
    text += " to version ";
    text += std::to_string(version);
    return text;
}

class ChangeHistoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetStore();
        SetStoreDay(14, 1, 2027);
        unsetenv("LUNAVUE_IDENTITY");
        unsetenv("LUNAVUE_FILE");
        SetIdentityFile("");
        plain_ = FileBytes(SAMPLES_DIR "/SAMPLE.DAT");
        WriteFileBytes("cycles.DAT", plain_);
        NewIdentity(key_);
        WriteFileBytes("key.txt", IdentityText(key_) + "\n");
    }
    void TearDown() override {
        SetIdentityFile("");
        ForgetRecordsSeal();
    }

    void Encrypt() {
        Ran ran = RunLunavue({"encrypt", "cycles", "--recipient", RecipientText(key_.recipient)});
        ASSERT_EQ(ran.code, 0) << ran.err;
    }
    // A command on cycles, with the key file when the test encrypted it.
    Ran On(std::vector<std::string> arguments, const Moment& now = StoreMoment()) {
        arguments.insert(arguments.begin() + 1, "cycles");
        if (encrypted_) {
            arguments.push_back("--identity");
            arguments.push_back("key.txt");
        }
        return RunLunavue(arguments, now);
    }
    // Reading N (a different value and day each) added, the file's bytes after it.
    std::string Add(int n) {
        std::string value = "36.";  // two decimals for n up to 89
        value += std::to_string(10 + n);
        Ran ran = On({"add", "--temp", value, "--date", DaysAgo(3 + n % 9)});
        EXPECT_EQ(ran.code, 0) << ran.err;
        return FileBytes("cycles.DAT");
    }
    std::string Decrypted(const std::string& bytes) { return DecryptedFor(bytes, key_); }

    ScratchFolder folder_{"history"};
    std::string plain_;
    X25519Identity key_;
    bool encrypted_ = false;
};

// Ten changes taken back one at a time, then made again by redo, the file compared byte
// for byte at every step; one more redo has nothing left.
TEST_F(ChangeHistoryTest, UndoAndRedoWalkTenChangesByteForByte) {
    for (bool encrypted : {false, true}) {
        SCOPED_TRACE(encrypted ? "encrypted to a key" : "plain");
        WriteFileBytes("cycles.DAT", plain_);
        fs::remove(History);
        fs::remove("cycles.DAT.recipients");
        encrypted_ = false;
        if (encrypted) Encrypt();
        encrypted_ = encrypted;
        std::vector<std::string> versions = {FileBytes("cycles.DAT")};
        for (int n = 1; n <= 10; ++n) versions.push_back(Add(n));
        ASSERT_EQ(IsAgeFile(versions.back()), encrypted);

        for (int step = 9; step >= 0; --step) {
            SCOPED_TRACE(Step("undo", step));
            Ran undone = On({"undo"});
            ASSERT_EQ(undone.code, 0) << undone.err;
            EXPECT_TRUE(Same(FileBytes("cycles.DAT"), versions[static_cast<size_t>(step)]));
        }
        for (int step = 1; step <= 10; ++step) {
            SCOPED_TRACE(Step("redo", step));
            Ran redone = On({"undo", "--redo"});
            ASSERT_EQ(redone.code, 0) << redone.err;
            EXPECT_TRUE(Same(FileBytes("cycles.DAT"), versions[static_cast<size_t>(step)]));
        }
        Ran beyond = On({"undo", "--redo"});
        EXPECT_EQ(beyond.code, 1);
        EXPECT_EQ(beyond.err,
                  "lunavue undo: no undo of cycles.DAT to take back since its last change; nothing was redone\n");
        EXPECT_TRUE(Same(FileBytes("cycles.DAT"), versions.back()));

        // An undo is undone like any change: undo, redo, and undo again lands where the
        // first undo did.
        ASSERT_EQ(On({"undo"}).code, 0);
        ASSERT_EQ(On({"undo", "--redo"}).code, 0);
        EXPECT_TRUE(Same(FileBytes("cycles.DAT"), versions[10]));
        ASSERT_EQ(On({"undo"}).code, 0);
        EXPECT_TRUE(Same(FileBytes("cycles.DAT"), versions[9]));
        EXPECT_EQ(fs::status(History).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    }
}

// Nothing plain of an encrypted file reaches the disk: neither a record line nor the
// words of its changes, in any file of the folder, the history included, also when the
// history was plain before the file was encrypted. The history opens with the file's key.
TEST_F(ChangeHistoryTest, TheHistoryOfAnEncryptedFileHoldsNothingPlain) {
    Add(1);
    ASSERT_FALSE(IsAgeFile(FileBytes(History)));
    Encrypt();
    encrypted_ = true;
    ASSERT_EQ(On({"add", "--temp", "36.77", "--date", "-2"}).code, 0);
    ASSERT_EQ(On({"undo"}).code, 0);
    ASSERT_EQ(On({"undo", "--redo"}).code, 0);
    Ran log = On({"log"});
    ASSERT_EQ(log.code, 0) << log.err;
    ASSERT_NE(log.out.find("temperature 36.77"), std::string::npos) << log.out;

    const std::vector<std::string> plainTexts = {"Cycle beginning dates. Num of cycles followed by list.",
                                                 " 1 /  6 / 2025", "temperature 36.77", "temperature 36.11",
                                                 "lunavue history of changes"};
    for (const auto& entry : fs::directory_iterator(".")) {
        const std::string bytes = FileBytes(entry.path());
        for (const std::string& text : plainTexts)
            EXPECT_EQ(bytes.find(text), std::string::npos) << entry.path() << " holds " << text;
    }
    const std::string history = FileBytes(History);
    ASSERT_TRUE(IsAgeFile(history));
    const std::string opened = Decrypted(history);
    EXPECT_NE(opened.find("temperature 36.77"), std::string::npos);
    EXPECT_NE(opened.find(plain_), std::string::npos) << "the plain file encrypt replaced, kept inside";
#if defined(AGE_PROGRAM)
    const std::string age = AGE_PROGRAM;
    ASSERT_EQ(std::system((age + " -d -i key.txt -o by-age.txt " + History).c_str()), 0);
    EXPECT_TRUE(Same(FileBytes("by-age.txt"), opened));
    fs::remove("by-age.txt");
#endif
}

// One line per kept change, oldest first: when, which command, what changed; the
// changes an undo took back are marked.
TEST_F(ChangeHistoryTest, LogListsEachKeptChange) {
    Ran none = RunLunavue({"log", "cycles"});
    EXPECT_EQ(none.code, 0);
    EXPECT_EQ(none.out, "No change of cycles.DAT is kept yet.\n");
    ASSERT_EQ(RunLunavue({"add", "cycles", "--start", "--date", "-1"}, At(7, 31)).code, 0);
    ASSERT_EQ(RunLunavue({"add", "cycles", "--type", "2", "--date", "-5"}, At(7, 40)).code, 0);
    ASSERT_EQ(RunLunavue({"undo", "cycles"}, At(21, 2)).code, 0);
    Ran log = RunLunavue({"log", "cycles"});
    ASSERT_EQ(log.code, 0) << log.err;
    EXPECT_EQ(log.out,
              "1  Thu 14 Jan 2027 07:31  add: Wednesday 13 January 2027: cycle start tagged\n"
              "2  Thu 14 Jan 2027 07:40  add: Saturday 9 January 2027: day type 2 (OVULATION PAIN) recorded  "
              "(undone)\n"
              "3  Thu 14 Jan 2027 21:02  undo: undid change 2, add: Saturday 9 January 2027: day type 2 "
              "(OVULATION PAIN) recorded\n");
    Ran bad = RunLunavue({"log"});
    EXPECT_EQ(bad.code, 2);
}

// Only the newest changes are kept, undos among them: past the bound the oldest go, and
// undo stops where the history begins, half the bound back.
TEST_F(ChangeHistoryTest, TheHistoryKeepsOnlyTheNewestChanges) {
    std::vector<std::string> versions = {plain_};
    const int made = MostKeptChanges + 3;
    for (int n = 1; n <= made; ++n) versions.push_back(Add(n));
    Ran log = RunLunavue({"log", "cycles"});
    ASSERT_EQ(log.code, 0);
    EXPECT_EQ(std::count(log.out.begin(), log.out.end(), '\n'), MostKeptChanges);
    EXPECT_TRUE(log.out.starts_with("4  ")) << log.out.substr(0, 80);
    const int back = MostKeptChanges / 2;
    for (int n = 0; n < back; ++n) ASSERT_EQ(RunLunavue({"undo", "cycles"}).code, 0) << n;
    EXPECT_TRUE(Same(FileBytes("cycles.DAT"), versions[static_cast<size_t>(made - back)]));
    Ran beyond = RunLunavue({"undo", "cycles"});
    EXPECT_EQ(beyond.code, 1);
    EXPECT_EQ(beyond.err,
              "lunavue undo: every kept change of cycles.DAT is undone already (lunavue log lists them); nothing "
              "was undone\n");
    EXPECT_TRUE(Same(FileBytes("cycles.DAT"), versions[static_cast<size_t>(made - back)]));
}

// Undoing the change that made the file removes it, its bytes kept: redo brings it back
// exactly, and log still finds the history of the file that is gone.
TEST_F(ChangeHistoryTest, UndoOfTheCreationRemovesTheFileAndRedoBringsItBack) {
    ASSERT_EQ(RunLunavue({"add", "fresh", "--create", "--start"}).code, 0);
    const std::string made = FileBytes("fresh.DAT");
    Ran undone = RunLunavue({"undo", "fresh"});
    ASSERT_EQ(undone.code, 0) << undone.err;
    EXPECT_NE(undone.out.find("the file is removed"), std::string::npos) << undone.out;
    EXPECT_FALSE(fs::exists("fresh.DAT"));
    Ran log = RunLunavue({"log", "fresh"});
    EXPECT_EQ(log.code, 0) << log.err;
    EXPECT_NE(log.out.find("(undone)"), std::string::npos);
    Ran nothing = RunLunavue({"undo", "fresh"});
    EXPECT_EQ(nothing.code, 1);
    ASSERT_EQ(RunLunavue({"undo", "fresh", "--redo"}).code, 0);
    EXPECT_TRUE(Same(FileBytes("fresh.DAT"), made));
    EXPECT_EQ(fs::status("fresh.DAT").permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    Ran missing = RunLunavue({"undo", "other"});
    EXPECT_EQ(missing.code, 1);
    EXPECT_NE(missing.err.find("no such file"), std::string::npos) << missing.err;
}

// A file another program changed since is left alone unless forced; forced, what it held
// is kept as well, and redo brings it back.
TEST_F(ChangeHistoryTest, AFileChangedByAnotherProgramIsUndoneOnlyWhenForced) {
    Add(1);
    const std::string theirs = FileBytes("cycles.DAT") + "a note of hers\r\n";
    WriteFileBytes("cycles.DAT", theirs);
    Ran refused = RunLunavue({"undo", "cycles"});
    EXPECT_EQ(refused.code, 1);
    EXPECT_NE(refused.err.find("was changed since Lunavue last wrote it"), std::string::npos) << refused.err;
    EXPECT_TRUE(Same(FileBytes("cycles.DAT"), theirs));
    ASSERT_EQ(RunLunavue({"undo", "cycles", "--force"}).code, 0);
    EXPECT_TRUE(Same(FileBytes("cycles.DAT"), plain_));
    ASSERT_EQ(RunLunavue({"undo", "cycles", "--redo"}).code, 0);
    EXPECT_TRUE(Same(FileBytes("cycles.DAT"), theirs));
}

// Every kind of change keeps what it replaced, in its own words: import, encrypt,
// decrypt, and the plain file comes back through all of them.
TEST_F(ChangeHistoryTest, ImportEncryptAndDecryptKeepWhatTheyReplace) {
    ASSERT_EQ(RunLunavue({"export", "cycles", "--csv", "out.csv"}).code, 0);
    ASSERT_EQ(RunLunavue({"import", "out.csv", "cycles", "--force"}).code, 0);
    const std::string imported = FileBytes("cycles.DAT");
    Encrypt();
    ASSERT_EQ(RunLunavue({"decrypt", "cycles", "--identity", "key.txt"}).code, 0);
    Ran log = RunLunavue({"log", "cycles", "--identity", "key.txt"});
    ASSERT_EQ(log.code, 0) << log.err;
    EXPECT_NE(log.out.find("  import: records from out.csv: "), std::string::npos) << log.out;
    EXPECT_NE(log.out.find("  encrypt: encrypted to 1 key\n"), std::string::npos) << log.out;
    EXPECT_NE(log.out.find("  decrypt: decrypted: plain text again\n"), std::string::npos) << log.out;
    for (int n = 0; n < 3; ++n) ASSERT_EQ(RunLunavue({"undo", "cycles", "--identity", "key.txt"}).code, 0) << n;
    EXPECT_TRUE(Same(FileBytes("cycles.DAT"), plain_));
    ASSERT_EQ(RunLunavue({"undo", "cycles", "--redo", "--identity", "key.txt"}).code, 0);
    EXPECT_TRUE(Same(FileBytes("cycles.DAT"), imported));
}

// A history is no data file: no load finds one, in any spelling, no records are saved
// under its name, and the safe save's clean-up of its own leftovers leaves it alone.
TEST_F(ChangeHistoryTest, AHistoryIsNeverTakenForADataFile) {
    Add(1);
    const std::string history = FileBytes(History);
    for (const char* name : {History, ".CYCLES.dat.LUNAVUE-HISTORY"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(LoadRecordsFile(name).outcome, LoadStatus::NotFound);
        Ran report = RunLunavue({"report", name});
        EXPECT_EQ(report.code, 1);
    }
    ASSERT_EQ(LoadRecordsFile("cycles").outcome, LoadStatus::Loaded);
    SaveResult over = SaveRecordsFile(History);
    EXPECT_FALSE(over.saved);
    EXPECT_TRUE(Same(FileBytes(History), history));

    WriteFileBytes(".cycles.DAT.lunavue-Ab12cd", "left by a save that was cut short");
    Add(2);
    EXPECT_FALSE(fs::exists(".cycles.DAT.lunavue-Ab12cd"));
    EXPECT_TRUE(fs::exists(History));
    EXPECT_FALSE(IsHistoryName("cycles.DAT"));
    EXPECT_FALSE(IsHistoryName(".cycles.DAT.lunavue-Ab12cd"));
}
}  // namespace
