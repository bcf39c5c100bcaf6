// The age format against Debian's age and age-keygen, both ways: files they write are
// read here, files written here are read by them, for keys and for passphrases. age asks
// a passphrase on its terminal only, so it runs in a pseudo-terminal here.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "records/age_format.h"
#include "tests/support/file_bytes.h"

#if defined(AGE_PROGRAM) && defined(AGE_KEYGEN_PROGRAM)
namespace {
void WriteFile(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

class AgeInterop : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/lunavue-age-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
    }
    void TearDown() override {
        std::string command = "rm -rf '" + folder_ + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    std::string Path(const char* name) const { return folder_ + "/" + name; }

    // Runs a program with no terminal; its exit status.
    static int Run(const std::vector<std::string>& arguments) {
        pid_t child = fork();
        if (child == 0) {
            int null = open("/dev/null", O_RDWR);
            for (int fd : {0, 1, 2}) dup2(null, fd);
            setsid();  // no terminal to ask on
            std::vector<char*> argv;
            for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Runs a program in a pseudo-terminal and types answer at each prompt that asks for
    // a passphrase; its exit status. transcript: what it showed on the terminal.
    static int RunTyping(const std::vector<std::string>& arguments, const std::string& answer,
                         std::string& transcript) {
        int master = -1;
        pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
        if (child == 0) {
            std::vector<char*> argv;
            for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        size_t answered = 0;  // prompts answered so far, by their place in the transcript
        for (;;) {
            pollfd ready{master, POLLIN, 0};
            if (poll(&ready, 1, 20000) <= 0) break;
            char buffer[512];
            ssize_t got = read(master, buffer, sizeof buffer);
            if (got <= 0) break;
            transcript.append(buffer, static_cast<size_t>(got));
            size_t prompt = transcript.find("assphrase", answered);
            if (prompt != std::string::npos && transcript.find(':', prompt) != std::string::npos) {
                answered = transcript.find(':', prompt) + 1;
                std::string line = answer + "\r";
                if (write(master, line.data(), line.size()) != static_cast<ssize_t>(line.size())) break;
            }
        }
        close(master);
        int status = 0;
        waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string folder_;
};

const std::string Plain = "LUNAVUE 1\r\n2027-01-14 S\r\n" + std::string(70000, 'r');  // past one chunk

TEST_F(AgeInterop, AgeKeygensKeyOpensWhatIsWrittenHereAndThisOpensWhatAgeWritesToIt) {
    ASSERT_EQ(Run({AGE_KEYGEN_PROGRAM, "-o", Path("key.txt")}), 0);
    IdentityList identities;
    int badLine = -1;
    ASSERT_TRUE(ParseIdentityFile(FileBytes(Path("key.txt")), identities, badLine));
    ASSERT_EQ(identities.size(), 1u);
    const std::string recipient = RecipientText(identities[0]->recipient);
    // age-keygen puts the public key in a comment; ours is the same.
    EXPECT_NE(FileBytes(Path("key.txt")).find("# public key: " + recipient + "\n"), std::string::npos);

    // age writes, this reads.
    WriteFile(Path("plain"), Plain);
    ASSERT_EQ(Run({AGE_PROGRAM, "-r", recipient, "-o", Path("by-age.age"), Path("plain")}), 0);
    AgeKeys keys;
    keys.identities = &identities;
    std::string back;
    AgeSeal seal;
    ASSERT_EQ(AgeDecrypt(FileBytes(Path("by-age.age")), keys, back, seal), AgeStatus::Decrypted);
    EXPECT_EQ(back, Plain);

    // This writes, to the same key and to one made here; age reads with either.
    X25519Identity second;
    NewIdentity(second);
    WriteFile(Path("second.txt"), IdentityText(second) + "\n");
    AgeSeal mine;
    ASSERT_TRUE(AgeSealToRecipients({identities[0]->recipient, second.recipient}, mine));
    WriteFile(Path("by-us.age"), AgeEncrypt(Plain, mine));
    for (const char* key : {"key.txt", "second.txt"}) {
        SCOPED_TRACE(key);
        ASSERT_EQ(Run({AGE_PROGRAM, "-d", "-i", Path(key), "-o", Path("out"), Path("by-us.age")}), 0);
        EXPECT_EQ(FileBytes(Path("out")), Plain);
        unlink(Path("out").c_str());
    }
    // A stranger's key opens nothing, in age too.
    ASSERT_EQ(Run({AGE_KEYGEN_PROGRAM, "-o", Path("stranger.txt")}), 0);
    EXPECT_NE(Run({AGE_PROGRAM, "-d", "-i", Path("stranger.txt"), "-o", Path("out"), Path("by-us.age")}), 0);
}

TEST_F(AgeInterop, ARecipientsFileIsReadAlikeByAgeAndHere) {
    X25519Identity one, two;
    NewIdentity(one);
    NewIdentity(two);
    const std::string list =
        "# mine\n" + RecipientText(one.recipient) + "\n# recovery\n" + RecipientText(two.recipient) + "\n";
    WriteFile(Path("NAME.DAT.recipients"), list);
    std::vector<X25519Public> recipients;
    int badLine = -1;
    ASSERT_TRUE(ParseRecipientsFile(list, recipients, badLine));
    EXPECT_EQ(recipients.size(), 2u);
    WriteFile(Path("plain"), Plain);
    ASSERT_EQ(Run({AGE_PROGRAM, "-R", Path("NAME.DAT.recipients"), "-o", Path("file.age"), Path("plain")}), 0);
    for (X25519Identity* identity : {&one, &two}) {
        IdentityList identities;
        identities.push_back(std::make_unique<X25519Identity>());
        ASSERT_TRUE(ParseIdentity(IdentityText(*identity), *identities[0]));
        AgeKeys keys;
        keys.identities = &identities;
        std::string back;
        AgeSeal seal;
        EXPECT_EQ(AgeDecrypt(FileBytes(Path("file.age")), keys, back, seal), AgeStatus::Decrypted);
        EXPECT_EQ(back, Plain);
    }
}

TEST_F(AgeInterop, APassphraseFileGoesBothWaysAtAgesOwnWorkFactor) {
    // This writes at the work factor age writes; age asks on its terminal and reads it.
    AgeSeal seal;
    ASSERT_TRUE(AgeSealToPassphrase("a long and silly passphrase", AgeWriteWorkFactor, seal));
    WriteFile(Path("by-us.age"), AgeEncrypt(Plain, seal));
    std::string transcript;
    ASSERT_EQ(
        RunTyping({AGE_PROGRAM, "-d", "-o", Path("out"), Path("by-us.age")}, "a long and silly passphrase", transcript),
        0)
        << transcript;
    EXPECT_EQ(FileBytes(Path("out")), Plain);
    transcript.clear();
    EXPECT_NE(RunTyping({AGE_PROGRAM, "-d", "-o", Path("wrong"), Path("by-us.age")}, "not it", transcript), 0);

    // age writes (asking twice), this reads, and finds the work factor age wrote.
    WriteFile(Path("plain"), Plain);
    transcript.clear();
    ASSERT_EQ(RunTyping({AGE_PROGRAM, "-p", "-o", Path("by-age.age"), Path("plain")}, "typed at age", transcript), 0)
        << transcript;
    AgeKeys keys;
    keys.askPassphrase = [](SecretBytes& into) { return into.Assign("typed at age"); };
    std::string back;
    AgeSeal read;
    ASSERT_EQ(AgeDecrypt(FileBytes(Path("by-age.age")), keys, back, read), AgeStatus::Decrypted);
    EXPECT_EQ(back, Plain);
    EXPECT_EQ(read.kind, AgeSealKind::Passphrase);
    EXPECT_EQ(read.workFactor, AgeWriteWorkFactor);
}
}  // namespace
#else
TEST(AgeInterop, NeedsAgeInstalled) { GTEST_SKIP() << "age or age-keygen not found (Debian: age)"; }
#endif
