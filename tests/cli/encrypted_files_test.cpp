// Data files encrypted at rest: loaded by every command with the key file, saved again
// for the same readers by every kind of save, never a plain record on the disk on the
// way; a wrong key or a damaged file changes nothing. The passphrase files are driven
// through the file layer with a prompt of the test's own (the commands ask on a real
// terminal: tests/e2e/e2e_encrypted_test.cpp).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/store.h"
#include "records/age_convert.h"
#include "records/age_file.h"
#include "records/age_format.h"
#include "records/outcome_text.h"
#include "records/record_file.h"
#include "records/record_text.h"
#include "tests/support/age_decrypted.h"
#include "tests/support/command_run.h"
#include "tests/support/file_bytes.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/store_day.h"

namespace {
namespace fs = std::filesystem;

// Lines every data file holds in plain text: the first heading, and a start of the sample.
const std::vector<std::string> PlainLines = {"Cycle beginning dates. Num of cycles followed by list.",
                                             " 1 /  6 / 2025"};

// Every file of the folder, hidden ones and the save's own included, that holds a plain
// line of the records.
std::vector<std::string> FilesWithPlainRecords(const fs::path& folder = fs::current_path()) {
    // Only this one level is searched, as directory_iterator does not go down into subfolders; a
    // test that saves into another folder has to ask for that folder as well.
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        const std::string bytes = FileBytes(entry.path());
        for (const std::string& line : PlainLines)
            if (bytes.find(line) != std::string::npos) {
                // Leaving the loop at the first match lists a file once, even if it holds both
                // lines.
                found.push_back(entry.path().filename().string());
                break;
            }
    }
    return found;
}

std::string Decrypted(const std::string& file, const X25519Identity& identity) { return DecryptedFor(file, identity); }

// The passphrase the test's prompt answers with, and how often it was asked.
std::string typedPassphrase;
int passphraseAsked = 0;
// Counts each call, also one that yields nothing. An empty typedPassphrase makes it return false,
// which stands for a user who gives no passphrase. The counter outlives a test, so a test that
// checks it sets it to 0 first.
bool TestPrompt(std::string_view, bool, SecretBytes& passphrase) {
    ++passphraseAsked;
    return !typedPassphrase.empty() && passphrase.Assign(typedPassphrase);
}

// The shipped sample as cycles.DAT, encrypted to a key of the test's own, whose key file
// is key.txt.
class EncryptedFilesTest : public ::testing::Test {
protected:
    // Every test starts from a cycles.DAT that the encrypt command itself has sealed for key_,
    // with its recipients file beside it. The plain bytes stay in plain_ for comparison.
    void SetUp() override {
        ResetStore();
        SetStoreDay(24, 12, 2026);
        // A key file set in the environment of whoever runs the tests would otherwise supply a key
        // in the cases that expect none.
        unsetenv("LUNAVUE_IDENTITY");
        SetIdentityFile("");
        plain_ = FileBytes(SAMPLES_DIR "/SAMPLE.DAT");
        WriteFileBytes("cycles.DAT", plain_);
        NewIdentity(key_);
        WriteFileBytes("key.txt", "# public key: " + RecipientText(key_.recipient) + "\n" + IdentityText(key_) + "\n");
        NewIdentity(stranger_);
        WriteFileBytes("stranger.txt", IdentityText(stranger_) + "\n");
        Ran ran = RunLunavue({"encrypt", "cycles", "--recipient", RecipientText(key_.recipient)});
        ASSERT_EQ(ran.code, 0) << ran.err;
        ASSERT_TRUE(IsAgeFile(FileBytes("cycles.DAT")));
    }
    // The identity file, the prompt and the seal are kept outside the fixture and would carry over
    // into the next test in the same process.
    void TearDown() override {
        SetIdentityFile("");
        SetPassphrasePrompt(nullptr);
        ForgetRecordsSeal();
    }

    ScratchFolder folder_{"encrypted"};
    std::string plain_;
    X25519Identity key_;
    // A valid identity that cycles.DAT is not encrypted to. It brings out the answer to a wrong
    // key, as opposed to a key file that cannot be parsed.
    X25519Identity stranger_;
};

// Goes there and back: sealed, refused a second time, decrypted, refused a second time. Both
// refusals give exit code 1 and say that nothing was changed, so repeating either command does not
// wrap the file twice or spoil plain text.
TEST_F(EncryptedFilesTest, EncryptKeepsTheBytesAndTheReadersAndDecryptGivesThemBackExactly) {
    EXPECT_EQ(Decrypted(FileBytes("cycles.DAT"), key_), plain_);
    std::vector<X25519Public> listed;
    std::string problem;
    ASSERT_TRUE(ReadRecipientsFile("cycles.DAT.recipients", listed, problem)) << problem;
    ASSERT_EQ(listed.size(), 1u);
    // The recipients file must list the public key given on the command line and no other, since
    // later saves encrypt for the keys it names.
    EXPECT_EQ(listed[0], key_.recipient);
    EXPECT_EQ(FilesWithPlainRecords(), std::vector<std::string>{});

    Ran again = RunLunavue({"encrypt", "cycles", "--recipient", RecipientText(key_.recipient)});
    EXPECT_EQ(again.code, 1);
    EXPECT_EQ(again.err, "lunavue encrypt: cycles.DAT is encrypted already; nothing was changed\n");

    Ran decrypted = RunLunavue({"decrypt", "cycles", "--identity", "key.txt"});
    ASSERT_EQ(decrypted.code, 0) << decrypted.err;
    EXPECT_EQ(decrypted.out, "cycles.DAT is decrypted: it holds plain text now.\n");
    EXPECT_EQ(FileBytes("cycles.DAT"), plain_);
    Ran plainAgain = RunLunavue({"decrypt", "cycles", "--identity", "key.txt"});
    EXPECT_EQ(plainAgain.code, 1);
    EXPECT_EQ(plainAgain.err, "lunavue decrypt: cycles.DAT is not encrypted; nothing was changed\n");
}

TEST_F(EncryptedFilesTest, EveryCommandReadsItWithTheKeyFileGivenEitherWay) {
    // The same records in plain text give the report that the encrypted runs are measured against.
    const Ran plainReport = [&] {
        WriteFileBytes("plain.DAT", plain_);
        return RunLunavue({"report", "plain"});
    }();
    ASSERT_EQ(plainReport.code, 0);
    struct Case {
        const char* how;
        std::vector<std::string> arguments;
        const char* environment;
    };
    const Case cases[] = {
        {"--identity FILE", {"report", "cycles", "--identity", "key.txt"}, nullptr},
        {"--identity=FILE", {"report", "--identity=key.txt", "cycles"}, nullptr},
        {"LUNAVUE_IDENTITY", {"report", "cycles"}, "key.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        // Clears a key file left from the case before. Without this the case that relies on
        // LUNAVUE_IDENTITY alone could pass with the key of an earlier option.
        SetIdentityFile("");
        if (c.environment != nullptr) setenv("LUNAVUE_IDENTITY", c.environment, 1);
        Ran ran = RunLunavue(c.arguments);
        // Unset straight after the run, before the checks, so that the commands further down
        // depend on their own option.
        unsetenv("LUNAVUE_IDENTITY");
        EXPECT_EQ(ran.code, 0) << ran.err;
        // The report of the same records, but for its heading's name.
        EXPECT_EQ(ran.out.substr(ran.out.find('\n')), plainReport.out.substr(plainReport.out.find('\n')));
    }
    for (const std::vector<std::string>& command :
         std::vector<std::vector<std::string>>{{"export", "cycles", "--ics", "cal.ics", "--identity", "key.txt"},
                                               {"graph", "cycles", "--svg", "g.svg", "--identity", "key.txt"},
                                               {"chart", "cycles", "--svg", "c.svg", "--identity", "key.txt"}}) {
        SCOPED_TRACE(command[0]);
        Ran ran = RunLunavue(command);
        EXPECT_EQ(ran.code, 0) << ran.err;
    }
}

TEST_F(EncryptedFilesTest, AWrongOrMissingKeyAndADamagedFileAreToldAndChangeNothing) {
    const std::string sealed = FileBytes("cycles.DAT");
    // Only the end is lost, and the header with the wrapped key stays whole. The key therefore
    // still fits, and the answer has to be damage and not a wrong key.
    WriteFileBytes("cut.DAT", sealed.substr(0, sealed.size() - 20));
    std::string flipped = sealed;
    // Exclusive-or with 0x20 turns over exactly one bit, so the byte is sure to differ whatever it
    // was: 0x41 becomes 0x61, and 0x61 becomes 0x41.
    flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x20);
    WriteFileBytes("flipped.DAT", flipped);
    // It has the right prefix but no valid key behind it, so it is refused as a line of the key
    // file, before any question of whether the key fits.
    WriteFileBytes("bad-key.txt", "AGE-SECRET-KEY-1NOTAKEY\n");
    struct Case {
        std::vector<std::string> arguments;
        const char* file;
        std::string err;
    };
    const std::string wrong = "cannot decrypt cycles.DAT: wrong passphrase, or not one of its keys\n";
    const Case cases[] = {
        {{"report", "cycles", "--identity", "stranger.txt"}, "cycles.DAT", "lunavue report: " + wrong},
        {{"add", "cycles", "--temp", "36.5", "--identity", "stranger.txt"}, "cycles.DAT", "lunavue add: " + wrong},
        {{"decrypt", "cycles", "--identity", "stranger.txt"}, "cycles.DAT", "lunavue decrypt: " + wrong},
        {{"export", "cycles", "--csv", "out.csv", "--identity", "stranger.txt"},
         "cycles.DAT",
         "lunavue export: " + wrong},
        {{"add", "cycles", "--start"},
         "cycles.DAT",
         "lunavue add: cannot decrypt cycles.DAT: no key given (--identity FILE or LUNAVUE_IDENTITY)\n"},
        {{"report", "cycles", "--identity", "nothing.txt"},
         "cycles.DAT",
         "lunavue report: cannot decrypt cycles.DAT: the key file nothing.txt: no such file\n"},
        {{"report", "cycles", "--identity", "."},
         "cycles.DAT",
         "lunavue report: cannot decrypt cycles.DAT: the key file . is a folder\n"},
        {{"report", "cycles", "--identity", "bad-key.txt"},
         "cycles.DAT",
         "lunavue report: cannot decrypt cycles.DAT: line 1 of the key file bad-key.txt is not an age secret key "
         "(AGE-SECRET-KEY-1...)\n"},
        {{"report", "cut", "--identity", "key.txt"}, "cut.DAT", "lunavue report: cut.DAT is damaged\n"},
        {{"add", "flipped", "--temp", "36.5", "--identity", "key.txt"},
         "flipped.DAT",
         "lunavue add: flipped.DAT is damaged\n"},
        {{"decrypt", "cut", "--identity", "key.txt"}, "cut.DAT", "lunavue decrypt: cut.DAT is damaged\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        // The case without any key expects to be told so; a key file remembered from the case
        // before would turn its answer into another one.
        SetIdentityFile("");
        // Taken anew for each case, as the cases use three different data files.
        const std::string before = FileBytes(c.file);
        Ran ran = RunLunavue(c.arguments);
        EXPECT_EQ(ran.code, 1);
        EXPECT_EQ(ran.err, c.err);
        EXPECT_EQ(FileBytes(c.file), before) << "the file changed";
    }
    // The export refused for a wrong key must not leave an empty or partial output file behind
    // either.
    EXPECT_FALSE(fs::exists("out.csv"));
}

// The saves run in order on the same cycles.DAT, each starting from what the one before left.
// After each, the named file must be an age file that key_ opens, and neither folder may hold a
// plain line, which would also show in a temporary file left behind.
TEST_F(EncryptedFilesTest, EveryKindOfSaveLeavesItEncryptedAndNoPlainRecordInTheFolder) {
    fs::create_directory("other");
    struct Save {
        const char* what;
        std::function<void()> run;
        const char* file;  // what must hold the records encrypted afterwards
    };
    const Save saves[] = {
        {"add, replacing by a rename",
         [] {
             Ran ran = RunLunavue({"add", "cycles", "--temp", "36.61", "--identity", "key.txt"});
             EXPECT_EQ(ran.code, 0) << ran.err;
         },
         "cycles.DAT"},
        {"add, writing in place beside a hard link",
         [] {
             // A save by rename would put a new file under the name cycles.DAT and leave
             // linked.DAT with the old contents. The two names hold the same bytes afterwards only
             // if the file was written in place.
             fs::create_hard_link("cycles.DAT", "linked.DAT");
             Ran ran = RunLunavue({"add", "cycles", "--temp", "36.62", "--identity", "key.txt"});
             EXPECT_EQ(ran.code, 0) << ran.err;
             EXPECT_EQ(FileBytes("linked.DAT"), FileBytes("cycles.DAT"));
         },
         "cycles.DAT"},
        {"the program's save of the loaded records",
         [] {
             SetIdentityFile("key.txt");
             // A failed ASSERT here returns from the lambda alone. The loop goes on to its own
             // checks of the file, and the failure is still recorded.
             ASSERT_EQ(LoadRecordsFile("cycles").outcome, LoadStatus::Loaded);
             EXPECT_TRUE(SaveRecordsFile("cycles", SaveMode::ReplaceAsLoaded).saved);
         },
         "cycles.DAT"},
        {"the loaded records saved under another name",
         [] {
             SetIdentityFile("key.txt");
             ASSERT_EQ(LoadRecordsFile("cycles").outcome, LoadStatus::Loaded);
             // There is no recipients file beside the new name, so the copy can only be sealed
             // with what was kept from loading cycles.DAT.
             EXPECT_TRUE(SaveRecordsFile("other/copy", SaveMode::NewFileOnly).saved);
         },
         "other/copy.DAT"},
        {"an import over it: plain records encrypted for its recipients",
         [] {
             Ran exported = RunLunavue({"export", "cycles", "--csv", "other/out.csv", "--identity", "key.txt"});
             ASSERT_EQ(exported.code, 0) << exported.err;
             // The import is given no key file: encrypting takes only the public keys of the
             // recipients, and the old records are replaced without being read.
             Ran ran = RunLunavue({"import", "other/out.csv", "cycles", "--force"});
             EXPECT_EQ(ran.code, 0) << ran.err;
             fs::remove("other/out.csv");  // the export the user asked for is plain, and not the data file
         },
         "cycles.DAT"},
    };
    for (const Save& save : saves) {
        SCOPED_TRACE(save.what);
        save.run();
        const std::string file = FileBytes(save.file);
        ASSERT_TRUE(IsAgeFile(file));
        // The age header alone would not show that the contents are right, so the file is opened
        // with key_ and searched for the first heading.
        EXPECT_NE(Decrypted(file, key_).find(PlainLines[0]), std::string::npos);
        EXPECT_EQ(FilesWithPlainRecords(), std::vector<std::string>{});
        EXPECT_EQ(FilesWithPlainRecords("other"), std::vector<std::string>{});
    }
}

TEST_F(EncryptedFilesTest, TheRecipientsFileDecidesWhoReadsItAfterTheNextSave) {
    // This identity is never written to a key file. It serves only to open the results within the
    // test, as a second reader would.
    X25519Identity recovery;
    NewIdentity(recovery);
    WriteFileBytes("cycles.DAT.recipients", "# mine\n" + RecipientText(key_.recipient) + "\n# recovery\n" +
                                                RecipientText(recovery.recipient) + "\n");
    // The file was sealed for key_ alone until now. This save takes up the edited list, although
    // the add has nothing to do with keys.
    Ran added = RunLunavue({"add", "cycles", "--temp", "36.6", "--identity", "key.txt"});
    ASSERT_EQ(added.code, 0) << added.err;
    const std::string both = FileBytes("cycles.DAT");
    // Both readers get the same plain text, so the new key was added and the old one was not lost.
    EXPECT_EQ(Decrypted(both, key_), Decrypted(both, recovery));

    // A list that names no key is told, and the file stays as it was.
    WriteFileBytes("cycles.DAT.recipients", "age1notakey\n");
    Ran refused = RunLunavue({"add", "cycles", "--temp", "36.7", "--identity", "key.txt"});
    EXPECT_EQ(refused.code, 1);
    EXPECT_NE(refused.err.find("line 1 of cycles.DAT.recipients is not an age public key (age1...)"), std::string::npos)
        << refused.err;
    // The add had its temperature ready and the right key, yet must not save: sealing for fewer
    // readers than the list was meant to name could lock someone out.
    EXPECT_EQ(FileBytes("cycles.DAT"), both);

    // Without the list, the readers of the header as read: the recovery key still opens it.
    fs::remove("cycles.DAT.recipients");
    ASSERT_EQ(RunLunavue({"add", "cycles", "--temp", "36.8", "--identity", "key.txt"}).code, 0);
    // Shows that the add did save. The comparison below would hold for the unchanged file too,
    // since both keys opened that one already.
    EXPECT_NE(FileBytes("cycles.DAT"), both);
    EXPECT_EQ(Decrypted(FileBytes("cycles.DAT"), key_), Decrypted(FileBytes("cycles.DAT"), recovery));
}

TEST_F(EncryptedFilesTest, EncryptTakesKeysFromARecipientsFileAndRefusesWhatIsNoKey) {
    WriteFileBytes("plain.DAT", plain_);
    WriteFileBytes("keys.txt", "# two readers\n" + RecipientText(key_.recipient) + "\n" +
                                   RecipientText(stranger_.recipient) + "\n");
    struct Case {
        std::vector<std::string> arguments;
        int code;
        std::string err;
    };
    // The refusals cover a malformed key, a secret key given where a public one belongs, a key
    // file given as a list of recipients, and a list that does not exist. The last two are misuse,
    // with no kind of key or two kinds at once, and give exit code 2.
    const Case refusals[] = {
        {{"encrypt", "plain", "--recipient", "age1qqqq"},
         1,
         "lunavue encrypt: age1qqqq is not an age public key (age1...); nothing was changed\n"},
        {{"encrypt", "plain", "--recipient", IdentityText(key_)},
         1,
         "lunavue encrypt: " + IdentityText(key_) + " is not an age public key (age1...); nothing was changed\n"},
        {{"encrypt", "plain", "--recipients-file", "key.txt"},
         1,
         "lunavue encrypt: line 2 of key.txt is not an age public key (age1...); nothing was changed\n"},
        {{"encrypt", "plain", "--recipients-file", "nowhere.txt"},
         1,
         "lunavue encrypt: nowhere.txt: no such file; nothing was changed\n"},
        {{"encrypt", "plain"}, 2, ""},
        {{"encrypt", "plain", "--passphrase", "--recipients-file", "keys.txt"}, 2, ""},
    };
    for (const Case& c : refusals) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        Ran ran = RunLunavue(c.arguments);
        EXPECT_EQ(ran.code, c.code);
        // An empty text means that only the exit code is compared, as for the two cases of misuse.
        if (!c.err.empty()) {
            EXPECT_EQ(ran.err, c.err);
        }
        EXPECT_EQ(FileBytes("plain.DAT"), plain_);
        // A refusal must come before the recipients file is written; a list beside a plain file
        // would suggest that it is encrypted.
        EXPECT_FALSE(fs::exists("plain.DAT.recipients"));
    }
    Ran ran = RunLunavue({"encrypt", "plain", "--recipients-file", "keys.txt"});
    ASSERT_EQ(ran.code, 0) << ran.err;
    EXPECT_EQ(ran.out,
              "plain.DAT is encrypted to 2 keys, kept in plain.DAT.recipients; without one of their key files the "
              "records cannot be read.\n");
    // Opened with stranger_ because it is the second key in the list: a reader of the list that
    // stopped after the first key would fail here.
    EXPECT_EQ(Decrypted(FileBytes("plain.DAT"), stranger_), plain_);
}

// Names of the folder's files, the save's own hidden ones included.
std::vector<std::string> FolderNames() {
    // Sorted, because directory_iterator gives the names in no fixed order and two lists are
    // compared for equality. It holds names only, so a test has to compare the contents by itself.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(fs::current_path())) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// An encryption that fails leaves the folder as it was: no recipients file for a data
// file that could not be written, and the plain text back where the recipients file could
// not be.
TEST_F(EncryptedFilesTest, AFailedEncryptionToKeysLeavesTheFolderAsItWas) {
    WriteFileBytes("plain.DAT", plain_);
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::string err;
    };
    const Case cases[] = {
        {"a read-only data file", [] { fs::permissions("plain.DAT", fs::perms::owner_read); },
         "lunavue encrypt: the file could not be saved in plain.DAT: it is read-only (its owner may not write it); the "
         "file is as it was\n"},
        {"a folder where the recipients file goes", [] { fs::create_directory("plain.DAT.recipients"); },
         "lunavue encrypt: plain.DAT.recipients could not be written: it is a folder; nothing was changed\n"},
    };
    // Each turn sets up its obstacle, runs the same command and clears the obstacle away, so that
    // the cases do not affect each other.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        // Taken after the obstacle is in place, so the folder blocking the recipients file belongs
        // to the expected names, while a leftover temporary file does not.
        const std::vector<std::string> before = FolderNames();
        Ran ran = RunLunavue({"encrypt", "plain", "--recipient", RecipientText(key_.recipient)});
        EXPECT_EQ(ran.code, 1);
        EXPECT_EQ(ran.err, c.err);
        EXPECT_EQ(FileBytes("plain.DAT"), plain_);
        EXPECT_EQ(FolderNames(), before);
        // Both obstacles are undone whichever case ran: the owner may write again, and remove_all
        // takes a folder and does nothing if there is none.
        fs::permissions("plain.DAT", fs::perms::owner_read | fs::perms::owner_write);
        fs::remove_all("plain.DAT.recipients");
    }
    // Nothing stood in the way for good: the same command encrypts it now.
    Ran ran = RunLunavue({"encrypt", "plain", "--recipient", RecipientText(key_.recipient)});
    ASSERT_EQ(ran.code, 0) << ran.err;
    EXPECT_EQ(Decrypted(FileBytes("plain.DAT"), key_), plain_);
}

// A file longer than a data file may be is named as such by both commands, and left alone.
// It is sparse: the test reads 64 MiB without writing them.
TEST_F(EncryptedFilesTest, AFileOverTheLimitIsToldTooLargeByEncryptAndDecrypt) {
    const std::string told = "big.DAT is too large for a data file (over 64 MiB); nothing was changed\n";
    {
        std::ofstream("big.DAT") << "";
        // One byte over the limit is the smallest size that has to be refused. truncate lengthens
        // the empty file with a hole, which reads as zeros and takes up almost no disk space.
        ASSERT_EQ(truncate("big.DAT", static_cast<off_t>(LongestDataFile) + 1), 0);
    }
    const std::vector<std::string> before = FolderNames();
    struct Case {
        std::vector<std::string> arguments;
        std::string err;
    };
    const Case cases[] = {
        {{"encrypt", "big", "--recipient", RecipientText(key_.recipient)}, "lunavue encrypt: " + told},
        {{"decrypt", "big", "--identity", "key.txt"}, "lunavue decrypt: " + told},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[0]);
        Ran ran = RunLunavue(c.arguments);
        EXPECT_EQ(ran.code, 1);
        EXPECT_EQ(ran.err, c.err);
        // The size stands in for the contents here, which spares reading the large file back.
        EXPECT_EQ(fs::file_size("big.DAT"), LongestDataFile + 1);
        EXPECT_EQ(FolderNames(), before);
    }
}

// What run tells, run in a child process whose address space holds what it has and
// 64 MiB more: room for the program, none for scrypt at age's work factor (256 MiB).
std::string WithScantMemory(const std::function<std::string()>& run) {
    // The limit is set in a forked child because it would otherwise hold for the rest of the test
    // process. The child has a copy of the prompt and the typed passphrase, and its answer comes
    // back through a pipe. Anything else that it changes in memory is lost, a failed expectation
    // included, so run has to return all that is to be checked.
    int ends[2];
    if (pipe(ends) != 0) return "no pipe";
    const pid_t child = fork();
    if (child == 0) {
        close(ends[0]);
        long pages = 0;
        // The first number in statm is the whole address space in use, counted in pages.
        std::ifstream("/proc/self/statm") >> pages;
        rlimit limit{};
        getrlimit(RLIMIT_AS, &limit);
        // With 50,000 pages of 4096 bytes in use, the limit is 204,800,000 + 67,108,864 =
        // 271,908,864 bytes. scrypt asks for 268,435,456 bytes on top of what is in use, far more
        // than the 67,108,864 left. Only the soft limit is lowered.
        limit.rlim_cur = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (rlim_t{64} << 20);
        const std::string told = setrlimit(RLIMIT_AS, &limit) == 0 ? run() : "the limit could not be set";
        const ssize_t written = write(ends[1], told.data(), told.size());
        // _exit skips the exit handlers and does not flush output buffers copied from the parent,
        // which would otherwise print their text twice. The exit code tells whether the whole
        // answer went into the pipe.
        _exit(written == static_cast<ssize_t>(told.size()) ? 0 : 1);
    }
    // The parent has to close its own copy of the writing end, or the read below would never meet
    // the end of the data.
    close(ends[1]);
    std::string told;
    char buffer[4096];
    // Reads to the end before waiting for the child. In the other order, a child with more text
    // than the pipe holds would block in write while the parent waited for it.
    for (ssize_t got; (got = read(ends[0], buffer, sizeof buffer)) > 0;) told.append(buffer, static_cast<size_t>(got));
    close(ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    return told;
}

// scrypt without its memory is no wrong passphrase: the right one is told it needs more
// memory, on opening and on encrypting, and nothing changes.
TEST_F(EncryptedFilesTest, ScryptWithoutItsMemoryIsToldSoAndNotAsAWrongPassphrase) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's shadow memory leaves no address space to limit";
#endif
    WriteFileBytes("diary.DAT", plain_);
    // Sealed here in the parent, where scrypt still has its memory; only the runs further down are
    // limited.
    ASSERT_EQ(EncryptWithPassphrase("diary", "our secret").problem, ConvertProblem::None);
    WriteFileBytes("plain.DAT", plain_);
    const std::string sealed = FileBytes("diary.DAT");
    SetPassphrasePrompt(TestPrompt);
    typedPassphrase = "our secret";

    const std::string memory = "needs more memory than can be had to ";
    // scrypt needs 128 * r * N bytes. With r = 8, as age uses it, and N = 2^18 = 262,144, that is
    // 268,435,456 bytes, or 256 MiB.
    const std::string scrypt = ": scrypt work factor 18, 256 MiB";
    struct Case {
        const char* what;
        std::function<std::string()> run;
        std::string told;
    };
    const Case cases[] = {
        {"a load", [] { return LoadOutcomeText(LoadRecordsFile("diary")); },
         "cannot decrypt diary.DAT: it " + memory + "open" + scrypt},
        {"decrypt",
         [] {
             return RunLunavue({"decrypt", "diary"}).err;
         },
         "lunavue decrypt: cannot decrypt diary.DAT: it " + memory + "open" + scrypt + "\n"},
        {"encrypt",
         [] {
             return RunLunavue({"encrypt", "plain", "--passphrase"}).err;
         },
         "lunavue encrypt: plain.DAT: the passphrase " + memory + "encrypt" + scrypt + "; nothing was changed\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The child works on the real folder, so the parent can check below that the files were
        // left alone.
        EXPECT_EQ(WithScantMemory(c.run), c.told);
        EXPECT_EQ(FileBytes("diary.DAT"), sealed);
        EXPECT_EQ(FileBytes("plain.DAT"), plain_);
    }

    // With its memory, the same passphrase opens it.
    EXPECT_EQ(LoadRecordsFile("diary").outcome, LoadStatus::Loaded);
}

#if defined(AGE_PROGRAM)
// age itself on the data file and its recipients file: it reads what the commands wrote,
// and what it writes to the recipients file is loaded, changed and saved as any other.
TEST_F(EncryptedFilesTest, AgeReadsTheDataFileAndWritesOneForTheSameRecipients) {
    const std::string age = AGE_PROGRAM;
    ASSERT_EQ(std::system((age + " -d -i key.txt -o by-age.txt cycles.DAT").c_str()), 0);
    // age must give back the exact bytes of the sample, not merely the same records.
    EXPECT_EQ(FileBytes("by-age.txt"), plain_);
    fs::remove("by-age.txt");

    WriteFileBytes("plain.txt", plain_);
    // age replaces the data file from outside, encrypting it for the keys in the recipients file
    // that the encrypt command wrote.
    ASSERT_EQ(std::system((age + " -R cycles.DAT.recipients -o cycles.DAT plain.txt").c_str()), 0);
    fs::remove("plain.txt");
    Ran added = RunLunavue({"add", "cycles", "--temp", "36.44", "--identity", "key.txt"});
    ASSERT_EQ(added.code, 0) << added.err;
    ASSERT_EQ(std::system((age + " -d -i key.txt -o after.txt cycles.DAT").c_str()), 0);
    EXPECT_NE(FileBytes("after.txt").find("=  36.44"), std::string::npos);
    // Removed because it is plain text made by the test itself, which the search of the folder
    // below would report.
    fs::remove("after.txt");
    EXPECT_EQ(FilesWithPlainRecords(), std::vector<std::string>{});
}
#endif

TEST_F(EncryptedFilesTest, LoadingAnEncryptedFileMakesTheProcessUndumpable) {
    SetIdentityFile("key.txt");
    ASSERT_EQ(LoadRecordsFile("cycles").outcome, LoadStatus::Loaded);
    // 0 means not dumpable: the kernel writes no core of the process, and other unprivileged
    // processes of the same user cannot attach to it. The state stays for the rest of the process.
    EXPECT_EQ(prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 0);
    rlimit core{};
    ASSERT_EQ(getrlimit(RLIMIT_CORE, &core), 0);
    EXPECT_EQ(core.rlim_cur, 0u);
    // With the hard limit at 0 as well, the process cannot raise the soft one again without
    // privileges.
    EXPECT_EQ(core.rlim_max, 0u);
}

// A passphrase file at the work factor age writes: asked once, stretched once, saved
// again with the same passphrase.
TEST_F(EncryptedFilesTest, APassphraseFileIsAskedOnceAndSavedForTheSamePassphrase) {
    WriteFileBytes("diary.DAT", plain_);
    ConvertResult made = EncryptWithPassphrase("diary", "our secret");
    ASSERT_EQ(made.problem, ConvertProblem::None);
    SetPassphrasePrompt(TestPrompt);
    passphraseAsked = 0;

    typedPassphrase = "not it";
    const std::string before = FileBytes("diary.DAT");
    // The prompt did answer here, so the outcome is a wrong key. The empty answer below makes the
    // prompt return false and has an outcome of its own.
    EXPECT_EQ(LoadRecordsFile("diary").outcome, LoadStatus::WrongKey);
    EXPECT_EQ(FileBytes("diary.DAT"), before);
    typedPassphrase = "";
    EXPECT_EQ(LoadRecordsFile("diary").outcome, LoadStatus::NoPassphrase);

    typedPassphrase = "our secret";
    // Counts from here on, leaving out the two failed attempts above.
    passphraseAsked = 0;
    ASSERT_EQ(LoadRecordsFile("diary").outcome, LoadStatus::Loaded);
    EXPECT_EQ(RecordsText(), [&] {
        ReadRecordsText(plain_);
        return RecordsText();
    }());
    // Building the expected text above put the plain sample into the store, so this load also
    // brings the records of the file back before they are saved.
    ASSERT_EQ(LoadRecordsFile("diary").outcome, LoadStatus::Loaded);  // the same bytes again
    ASSERT_TRUE(SaveRecordsFile("diary", SaveMode::ReplaceAsLoaded).saved);
    // One question covers two loads and a save. The passphrase that opened the file is kept with
    // the seal, and neither the same bytes nor the save asks for it again.
    EXPECT_EQ(passphraseAsked, 1);
    EXPECT_EQ(FilesWithPlainRecords(), std::vector<std::string>{});

    // Read back as age reads it, with the passphrase and at age's work factor.
    AgeKeys keys;
    // Opens the file through the age layer with its own source for the passphrase, so nothing
    // remembered by the record layer can help.
    keys.askPassphrase = [](SecretBytes& into) { return into.Assign("our secret"); };
    std::string back;
    AgeSeal seal;
    ASSERT_EQ(AgeDecrypt(FileBytes("diary.DAT"), keys, back, seal), AgeStatus::Decrypted);
    // The save must keep to the work factor for writing; a lower one would still open but make
    // guessing the passphrase cheaper.
    EXPECT_EQ(seal.workFactor, AgeWriteWorkFactor);
    EXPECT_NE(back.find(PlainLines[0]), std::string::npos);

    // Plain records are never saved over it: there is no passphrase to give them.
    ReadRecordsText(plain_);
    // From here the records count as plain, with no passphrase kept. A file sealed for keys could
    // still be written, as the import above shows, because its recipients are public.
    ForgetRecordsSeal();
    const std::string sealed = FileBytes("diary.DAT");
    SaveResult over = SaveRecordsFile("diary", SaveMode::Replace);
    EXPECT_FALSE(over.saved);
    // The problem is named as one of sealing, so that it is not taken for a failure to write, and
    // the sealed file stays byte for byte as it was.
    EXPECT_EQ(over.problem, SaveProblem::Unsealable);
    EXPECT_EQ(FileBytes("diary.DAT"), sealed);
}
}  // namespace
