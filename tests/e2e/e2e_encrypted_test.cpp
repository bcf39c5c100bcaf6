// A passphrase file on a real terminal: the commands ask on /dev/tty without echo (twice
// for encrypt), the program asks on its message rows when it loads one, and without a
// terminal the command fails instead of waiting.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/e2e_terminal.h"

namespace {
using namespace std::chrono_literals;

// Each test runs a bash script in a pseudo-terminal and plays the user: Answer waits until enough
// prompts have appeared, then types a line. The first test covers the commands, whose output and
// exit codes the script puts into files, leaving the terminal to the prompts. The other two
// encrypt the sample first, then let the program replace the shell and ask for the passphrase
// itself. Prompts are counted from the start of the session, so the order of the answers must
// follow the order of the commands in the script.
constexpr const char* Today = "2026-12-24 10:00:00";
// scrypt at age's work factor takes a while, the more so in a sanitized build.
constexpr Milliseconds ScryptTimeout{60000};

// The match is case sensitive, which the numbering of prompts rests on: "Passphrase again: "
// counts as a prompt, while "The two passphrases differ." does not.
size_t Count(const std::string& text, std::string_view what) {
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

// Waits for the nth prompt of all the session showed, then types the line.
::testing::AssertionResult Answer(PtySession& session, size_t nth, const std::string& line) {
    // Counts in all that was received, not on the screen, so a prompt that has scrolled away still
    // counts. Typing before the prompt could let the terminal echo the line.
    if (!session.WaitUntil([&] { return Count(session.Received(), "Passphrase") >= nth; }, ScryptTimeout))
        return ::testing::AssertionFailure() << "no prompt " << nth << "\n" << session.ScreenText();
    session.Send(line + "\r");
    return ::testing::AssertionSuccess();
}

SessionOptions WithSample(const std::string& script) {
    SessionOptions options;
    options.date = Today;
    options.rows = 40;
    options.extraFiles.emplace_back("SAMPLE.DAT", ReadFileBytes(SAMPLES_DIR "/SAMPLE.DAT"));
    options.extraFiles.emplace_back("OTHER.DAT", ReadFileBytes(SAMPLES_DIR "/SAMPLE.DAT"));
    // With -c, bash takes the argument after the script as $0, so the scripts reach the binary as
    // "$0" without its path being pasted into them.
    options.command = {"/bin/bash", "-c", script, LUNAVUE_BINARY};
    return options;
}

TEST(EncryptedOnTheTerminal, TheCommandsAskWithoutEchoAndFailWithoutATerminal) {
    // The copy is taken between encrypting and the wrong passphrase, so that it can show later
    // whether the failed report altered the file. setsid starts a session without a controlling
    // terminal, so that report has no /dev/tty to ask on; -w makes it wait and pass on the exit
    // status.
    const std::string script =
        "L=\"$0\"\n"
        "\"$L\" encrypt SAMPLE --passphrase >enc.out 2>enc.err; echo \"encrypt $?\" >>codes\n"
        "cp SAMPLE.DAT sealed.copy\n"
        "\"$L\" report SAMPLE >wrong.out 2>wrong.err; echo \"wrong $?\" >>codes\n"
        "\"$L\" report SAMPLE >right.out 2>right.err; echo \"right $?\" >>codes\n"
        "setsid -w \"$L\" report SAMPLE </dev/null >alone.out 2>alone.err; echo \"alone $?\" >>codes\n"
        "\"$L\" encrypt OTHER --passphrase >differ.out 2>differ.err; echo \"differ $?\" >>codes\n"
        "echo ALL-DONE\n";
    PtySession session(WithSample(script));
    ASSERT_TRUE(session.Start());
    // Prompts 1 and 2 belong to encrypt, 3 to the wrong report and 4 to the right one. The report
    // under setsid asks nothing, so 5 and 6 are the two differing entries for OTHER.
    ASSERT_TRUE(Answer(session, 1, "kept secret"));
    ASSERT_TRUE(Answer(session, 2, "kept secret"));  // Passphrase again:
    ASSERT_TRUE(Answer(session, 3, "not it"));
    ASSERT_TRUE(Answer(session, 4, "kept secret"));
    ASSERT_TRUE(Answer(session, 5, "one"));
    ASSERT_TRUE(Answer(session, 6, "another"));
    ASSERT_TRUE(session.WaitForText("ALL-DONE", ScryptTimeout)) << session.ScreenText();
    EXPECT_EQ(session.WaitForExit(), 0);

    const auto& folder = session.Directory();
    EXPECT_EQ(ReadFileBytes(folder / "codes"), "encrypt 0\nwrong 1\nright 0\nalone 1\ndiffer 1\n");
    EXPECT_EQ(ReadFileBytes(folder / "enc.out"),
              "SAMPLE.DAT is encrypted with the passphrase; without it the records cannot be read.\n");
    EXPECT_EQ(ReadFileBytes(folder / "wrong.err"),
              "lunavue report: cannot decrypt SAMPLE.DAT: wrong passphrase, or not one of its keys\n");
    EXPECT_NE(ReadFileBytes(folder / "right.out").find("Lunavue report on SAMPLE"), std::string::npos);
    EXPECT_EQ(ReadFileBytes(folder / "alone.err"), "lunavue report: cannot decrypt SAMPLE.DAT: no passphrase given\n");
    EXPECT_EQ(ReadFileBytes(folder / "differ.err"),
              "lunavue encrypt: no passphrase was given (it is asked twice on the terminal); nothing was changed\n");
    // The prompts: twice for encrypt, the second asking again, and what was typed never shown.
    EXPECT_EQ(Count(session.Received(), "Passphrase again: "), 2u);
    EXPECT_EQ(Count(session.Received(), "The two passphrases differ."), 1u);
    // Searches every byte the terminal sent, so an echo that was later overwritten or erased would
    // still be found.
    EXPECT_EQ(session.Received().find("kept secret"), std::string::npos) << "the passphrase was echoed";
    EXPECT_EQ(session.Received().find("not it"), std::string::npos) << "the passphrase was echoed";

    const std::string sealed = ReadFileBytes(folder / "SAMPLE.DAT");
    // The start of an age file whose first recipient is a passphrase, which shows that the records
    // were really replaced.
    EXPECT_EQ(sealed.rfind("age-encryption.org/v1\n-> scrypt ", 0), 0u);
    EXPECT_EQ(ReadFileBytes(folder / "sealed.copy"), sealed) << "a wrong passphrase changed the file";
    // The differing passphrases must leave OTHER.DAT as the plain file it was.
    EXPECT_EQ(ReadFileBytes(folder / "OTHER.DAT"), ReadFileBytes(SAMPLES_DIR "/SAMPLE.DAT"));
    EXPECT_TRUE(session.TerminalSettings().c_lflag & ECHO) << "the terminal was left without echo";
}

// The sample encrypted with passphrase by the command, then the program started on it.
SessionOptions ProgramOnEncryptedSample() {
    // Discarding both output streams does not hide the prompts, which go to /dev/tty. A failed
    // encrypt ends the script with 9, so the program is never started on a plain file; exec then
    // gives it the shell's process.
    const std::string script =
        "\"$0\" encrypt SAMPLE --passphrase >/dev/null 2>&1 || exit 9\n"
        "exec \"$0\" SAMPLE\n";
    SessionOptions options = WithSample(script);
    // The tests look for the prompt and its key help on rows 24 and 25.
    options.rows = 25;
    return options;
}

// Types passphrase twice for encrypt, then passes the start pages to the program's prompt.
::testing::AssertionResult AtTheProgramsPrompt(PtySession& session, const char* passphrase) {
    if (!session.Start()) return ::testing::AssertionFailure() << "not started";
    // Only the two prompts of encrypt are counted; the program's own is recognised by its row
    // below.
    for (size_t nth : {1u, 2u})
        if (::testing::AssertionResult answered = Answer(session, nth, passphrase); !answered) return answered;
    if (!session.PassStartPages()) return ::testing::AssertionFailure() << session.ScreenText();
    if (!session.WaitForRow(24, "  Passphrase:", ScryptTimeout))
        return ::testing::AssertionFailure() << session.ScreenText();
    return ::testing::AssertionSuccess();
}

TEST(EncryptedOnTheTerminal, TheProgramAsksOnItsMessageRowsAndShowsNothingTyped) {
    PtySession session(ProgramOnEncryptedSample());
    ASSERT_TRUE(AtTheProgramsPrompt(session, "on the screen"));
    EXPECT_EQ(session.RowText(25), "  Enter: open the file  Esc: leave it");
    // Half of the passphrase goes first, without Return, so the row can be examined while the
    // entry is still open.
    session.Send("on the");
    session.Pump(300ms);
    EXPECT_EQ(session.RowText(24), "  Passphrase:") << "typed characters are shown";
    session.Send(" screen\r");
    ASSERT_TRUE(session.WaitForRow(24, "  File has been retrieved successfully.", ScryptTimeout))
        << session.ScreenText();
    // This finds the passphrase only in one piece; an echo of the first half alone is what the
    // check of row 24 is for.
    EXPECT_EQ(session.Received().find("on the screen"), std::string::npos);
}

TEST(EncryptedOnTheTerminal, AWrongPassphraseInTheProgramIsToldOnItsMessageRow) {
    PtySession session(ProgramOnEncryptedSample());
    ASSERT_TRUE(AtTheProgramsPrompt(session, "right one"));
    // The file was sealed with "right one", so this entry is well formed but cannot open it.
    session.Send("wrong one\r");
    ASSERT_TRUE(
        session.WaitForRow(24, "  cannot decrypt SAMPLE.DAT: wrong passphrase, or not one of its keys", ScryptTimeout))
        << session.ScreenText();
}
}  // namespace
