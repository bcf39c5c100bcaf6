// Entering records as a user does, in a real pseudo-terminal: two cycle starts tagged
// with the arrow keys, saved, loaded again and processed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "tests/e2e/e2e_terminal.h"
#include "tests/support/three_years.h"

namespace {
using namespace std::chrono_literals;

constexpr const char* EnterKey = "\r";
constexpr const char* LeftKey = "\x1b[D";
constexpr const char* LeftKeyApplication = "\x1bOD";  // the same key in application cursor mode
constexpr const char* CtrlQ = "\x11";
// Loading shows its message for five seconds before the menu returns.
constexpr Milliseconds LoadTimeout{5000 + 5000};

std::string Repeated(const char* key, int times) {
    std::string keys;
    for (int i = 0; i < times; ++i) keys += key;
    return keys;
}

std::string Padded(std::string text, size_t column) {
    text.resize(column - 1, ' ');
    return text;
}

// Today is Friday 15 March 2024. The calendar opens on it; two steps left is Wednesday
// the 13th; three more reach Sunday the 10th, the next one crosses into February, where
// the 17th ends that screen line, and three more reach Wednesday 14 February.
TEST(Editing, TaggedStartsAreSavedLoadedAndProcessed) {
    PtySession session;
    ASSERT_TRUE(session.Start());
    session.Send(EnterKey);
    ASSERT_TRUE(session.WaitForText("Press Return")) << session.ScreenText();
    session.Send(EnterKey);
    ASSERT_TRUE(session.WaitForRow(9, "  <E>nter completely new data on previous menstruation cycles"))
        << session.ScreenText();

    session.Send("E");
    ASSERT_TRUE(session.WaitForText("tag/untag day")) << session.ScreenText();
    session.Send(Repeated(LeftKey, 2) + EnterKey);
    session.Send(Repeated(LeftKey, 3) + LeftKeyApplication + Repeated(LeftKey, 3) + EnterKey);
    // 13 March: lower right month, Wednesday column, third week line; 14 February: the
    // month to its left, same column, third line.
    ASSERT_TRUE(session.WaitUntil([&] { return session.Background(62, 17) == 4 && session.Background(39, 17) == 4; }))
        << session.ScreenText();
    EXPECT_EQ(session.Cursor(), (ScreenPosition{39, 17}));

    session.Send(CtrlQ);
    ASSERT_TRUE(session.WaitForText("Do you have complete information")) << session.ScreenText();
    session.Send("n");
    ASSERT_TRUE(session.WaitForText("Do you wish to categorize")) << session.ScreenText();
    session.Send("n");
    ASSERT_TRUE(session.WaitForText("Do you want to save your data on the disc ?")) << session.ScreenText();
    session.Send("y");
    ASSERT_TRUE(session.WaitForText("Filename:")) << session.ScreenText();
    session.Send("cycles\r");
    ASSERT_TRUE(session.WaitForRow(22, "   >")) << session.ScreenText();
    EXPECT_EQ(ReadFileBytes(session.Directory() / "cycles.DAT"),
              "Cycle beginning dates. Num of cycles followed by list.\r\n"
              "1\r\n"
              " 2 / 14 / 2024\r\n"
              " 3 / 13 / 2024\r\n"
              "Temperatures for days between cycles.\r\n"
              "0\r\n"
              "The five different day types.\r\n"
              "\r\n\r\n\r\n\r\n\r\n"
              "The days that have been categorized\r\n"
              "0\r\n");

    session.Send("G");
    ASSERT_TRUE(session.WaitForText("Filename:")) << session.ScreenText();
    session.Send("cycles\r");
    ASSERT_TRUE(session.WaitForText("File has been retrieved successfully.")) << session.ScreenText();
    ASSERT_TRUE(session.WaitForRow(22, "   >", LoadTimeout)) << session.ScreenText();

    // One cycle of 28 days from 13 March: next start 28 days on, ovulation 14 to 18
    // days on, fertile phase 8 to 17 days on.
    session.Send("P");
    ASSERT_TRUE(session.WaitForText("Questions adressed")) << session.ScreenText();
    ASSERT_TRUE(session.WaitForRow(25, Padded("Pot. fertile phase of next cycle :", 40) + "btw 3/21 & 3/30"))
        << session.ScreenText();
    EXPECT_EQ(session.RowText(22),
              Padded("Average length of menstrual cycle:", 40) + "28.00 days" + std::string(19, ' ') + "-");
    EXPECT_EQ(session.RowText(23), Padded("Probable day of ovulation        :", 40) + "btw 3/27 & 3/31");
    EXPECT_EQ(session.RowText(24), Padded("Probable beginning of next cycle :", 40) + "4/10 +- 0 days");
    EXPECT_EQ(session.Background(62, 17), 4);  // the loaded starts are on the calendar again
    EXPECT_EQ(session.Background(39, 17), 4);

    session.Send("Q");
    EXPECT_EQ(session.WaitForExit(), 0);
}

// Another Lunavue (an add from a second terminal, a cron job) holds the folder's lock
// when the save is asked for, and changes the file meanwhile: the save waits for the
// lock and only then compares the file with the one it loaded, so it asks before the
// change would be lost.
TEST(Editing, AChangeMadeWhileTheSaveWaitsForTheLockIsAskedAbout) {
    const std::string head = "Cycle beginning dates. Num of cycles followed by list.\r\n1\r\n";
    const std::string tail =
        "Temperatures for days between cycles.\r\n0\r\nThe five different day types.\r\n\r\n\r\n\r\n\r\n\r\n"
        "The days that have been categorized\r\n0\r\n";
    const std::string loaded = head + " 2 / 14 / 2024\r\n 3 / 13 / 2024\r\n" + tail;
    const std::string changed = head + " 2 / 14 / 2024\r\n 3 / 12 / 2024\r\n" + tail;
    SessionOptions options;
    options.extraFiles = {{"cycles.DAT", loaded}};
    PtySession session(options);
    ASSERT_TRUE(session.Start());
    ASSERT_TRUE(session.PassStartPages()) << session.ScreenText();
    session.Send("G");
    ASSERT_TRUE(session.WaitForText("Filename:")) << session.ScreenText();
    session.Send("cycles\r");
    ASSERT_TRUE(session.WaitForText("File has been retrieved successfully.")) << session.ScreenText();
    ASSERT_TRUE(session.WaitForRow(22, "   >", LoadTimeout)) << session.ScreenText();
    session.Send("R");
    ASSERT_TRUE(session.WaitForText("tag/untag day")) << session.ScreenText();
    session.Send(std::string(CtrlQ) + "nny");
    ASSERT_TRUE(session.WaitForText("Filename:")) << session.ScreenText();

    const std::filesystem::path file = session.Directory() / "cycles.DAT";
    const int folder = open(session.Directory().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    ASSERT_EQ(flock(folder, LOCK_EX), 0);
    session.Send("cycles\r");
    session.Pump(Milliseconds{300});  // the save is waiting for the lock now
    {
        const std::filesystem::path replacement = session.Directory() / "replacement";
        std::ofstream(replacement, std::ios::binary) << changed;
        std::filesystem::rename(replacement, file);
    }
    flock(folder, LOCK_UN);
    close(folder);

    ASSERT_TRUE(session.WaitForText("cycles.DAT has been changed on disk since it was loaded or saved."))
        << session.ScreenText();
    EXPECT_TRUE(session.WaitForText("Overwrite it with the records in memory ? (Y/N)")) << session.ScreenText();
    EXPECT_EQ(ReadFileBytes(file), changed);
    session.Send("n\x1b");
    ASSERT_TRUE(session.WaitForRow(22, "   >")) << session.ScreenText();
    EXPECT_EQ(ReadFileBytes(file), changed);
}

// Records of a file in another folder, named on the command line by a path longer than
// the save prompt takes: the file on the command line, its first cycle 28 days long.
const std::string DeeperHead = "Cycle beginning dates. Num of cycles followed by list.\r\n";
const std::string DeeperTail =
    "Temperatures for days between cycles.\r\n0\r\nThe five different day types.\r\n\r\n\r\n\r\n\r\n\r\n"
    "The days that have been categorized\r\n0\r\n";
const std::string DeeperLoaded = DeeperHead + "1\r\n 1 / 17 / 2024\r\n 2 / 14 / 2024\r\n" + DeeperTail;
// The same with 13 March tagged in the calendar.
const std::string DeeperRevised =
    DeeperHead + "2\r\n 1 / 17 / 2024\r\n 2 / 14 / 2024\r\n 3 / 13 / 2024\r\n" + DeeperTail;

// From the start-up load of the file on the command line to R's calendar.
::testing::AssertionResult StartAndRevise(PtySession& session) {
    if (!session.Start()) return ::testing::AssertionFailure() << "the session did not start";
    if (!session.PassStartPages()) return ::testing::AssertionFailure() << session.ScreenText();
    if (!session.WaitForText("File has been retrieved successfully.") || !session.WaitForRow(22, "   >", LoadTimeout))
        return ::testing::AssertionFailure() << session.ScreenText();
    session.Send("R");
    if (!session.WaitForText("tag/untag day")) return ::testing::AssertionFailure() << session.ScreenText();
    return ::testing::AssertionSuccess();
}

// From the start-up load of deeper/cyclesfile to the save prompt, with 13 March tagged.
::testing::AssertionResult ReviseDeeperFile(PtySession& session) {
    if (auto revising = StartAndRevise(session); !revising) return revising;
    session.Send(Repeated(LeftKey, 2) + EnterKey + CtrlQ + "nny");
    if (!session.WaitForText("Filename:")) return ::testing::AssertionFailure() << session.ScreenText();
    return ::testing::AssertionSuccess();
}

SessionOptions DeeperSession() {
    SessionOptions options;
    options.extraFiles = {{"deeper/cyclesfile.DAT", DeeperLoaded}};
    options.command = {LUNAVUE_BINARY, "deeper/cyclesfile"};
    return options;
}

TEST(Editing, EnterAtTheSavePromptSavesBackToTheFileLoadedByPath) {
    PtySession session(DeeperSession());
    ASSERT_TRUE(ReviseDeeperFile(session));
    session.Send(EnterKey);
    ASSERT_TRUE(session.WaitForRow(22, "   >")) << session.ScreenText();
    EXPECT_EQ(ReadFileBytes(session.Directory() / "deeper/cyclesfile.DAT"), DeeperRevised);
    EXPECT_FALSE(std::filesystem::exists(session.Directory() / "cyclesfile.DAT"));
    EXPECT_FALSE(std::filesystem::exists(session.Directory() / "cyclesfile.dat"));
    // Saved: Q asks nothing.
    session.Send("Q");
    EXPECT_EQ(session.WaitForExit(), 0) << session.ScreenText();
}

// The lock taken is that of the file's own folder, and the file is compared once the
// lock is held: a change made there meanwhile is asked about, under its path.
TEST(Editing, EnterAtTheSavePromptWaitsForTheLockOfTheLoadedFilesFolder) {
    PtySession session(DeeperSession());
    ASSERT_TRUE(ReviseDeeperFile(session));
    const std::filesystem::path deeper = session.Directory() / "deeper";
    const std::string changed = DeeperHead + "1\r\n 1 / 17 / 2024\r\n 2 / 15 / 2024\r\n" + DeeperTail;
    const int folder = open(deeper.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    ASSERT_EQ(flock(folder, LOCK_EX), 0);
    session.Send(EnterKey);
    session.Pump(Milliseconds{300});  // the save is waiting for the lock now
    {
        std::ofstream(deeper / "replacement", std::ios::binary) << changed;
        std::filesystem::rename(deeper / "replacement", deeper / "cyclesfile.DAT");
    }
    flock(folder, LOCK_UN);
    close(folder);

    ASSERT_TRUE(session.WaitForText("deeper/cyclesfile.DAT has been changed on disk since it was loaded or saved."))
        << session.ScreenText();
    EXPECT_EQ(ReadFileBytes(deeper / "cyclesfile.DAT"), changed);
    session.Send("y");
    ASSERT_TRUE(session.WaitForRow(22, "   >")) << session.ScreenText();
    EXPECT_EQ(ReadFileBytes(deeper / "cyclesfile.DAT"), DeeperRevised);
    EXPECT_FALSE(std::filesystem::exists(session.Directory() / "cyclesfile.DAT"));
}
// Three years of records, a year and more of them before the 24 months the
// calendar shows, through the program's load and save: every line comes back.
TEST(Editing, TheProgramsSaveKeepsTheYearsBeforeTheWindow) {
    SessionOptions options;
    const std::string years = ThreeYearsBefore({15, 3, 2024}).text;
    options.extraFiles = {{"years.DAT", years}};
    options.command = {LUNAVUE_BINARY, "years"};
    PtySession session(options);
    ASSERT_TRUE(StartAndRevise(session));
    session.Send(std::string(CtrlQ) + "nny");
    ASSERT_TRUE(session.WaitForText("Filename:")) << session.ScreenText();
    session.Send(EnterKey);
    ASSERT_TRUE(session.WaitForRow(22, "   >")) << session.ScreenText();
    const std::string saved = ReadFileBytes(session.Directory() / "years.DAT");
    EXPECT_NE(years.find(" 3 / 11 / 2021"), std::string::npos) << "the records were meant to begin in 2021";
    EXPECT_TRUE(saved == years) << saved.size() << " bytes saved of " << years.size();
    session.Send("Q");
    EXPECT_EQ(session.WaitForExit(), 0) << session.ScreenText();
}
// A real gap of 177 days (a pregnancy) between two starts: the first Ctrl-Q warns as
// the screen always has, the second takes the tags, and the pass goes on to the save.
TEST(Editing, ASecondCtrlQTakesACycleOverFortyDays) {
    SessionOptions options;
    const std::string gap = DeeperHead + "1\r\n 9 / 20 / 2023\r\n 3 / 15 / 2024\r\n" + DeeperTail;
    options.extraFiles = {{"gap.DAT", gap}};
    options.command = {LUNAVUE_BINARY, "gap"};
    PtySession session(options);
    ASSERT_TRUE(StartAndRevise(session));
    session.Send(CtrlQ);
    ASSERT_TRUE(session.WaitForText("One/Some of your cycle lengths are too far from reality.  Please check it!"))
        << session.ScreenText();
    session.Send(std::string(CtrlQ) + "nny");
    ASSERT_TRUE(session.WaitForText("Filename:")) << session.ScreenText();
    session.Send(EnterKey);
    ASSERT_TRUE(session.WaitForRow(22, "   >")) << session.ScreenText();
    EXPECT_EQ(ReadFileBytes(session.Directory() / "gap.DAT"), gap);
}
}  // namespace
