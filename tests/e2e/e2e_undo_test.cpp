// lunavue undo and log, the real binary at a fixed date and time: a file made, changed,
// taken back to nothing and brought back again byte for byte; and a passphrase file whose
// history is asked for on the terminal, and left alone without one.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/e2e_terminal.h"

namespace {
// Twelve times DefaultTimeout, because the waits that use it also span the slow key derivation of
// a command on a passphrase file.
constexpr Milliseconds ScryptTimeout{60000};

// Moves on by one character after each match, so overlapping matches count too: "aa" is found
// twice in "aaa". With "\n" it gives the number of ended lines.
size_t Count(const std::string& text, std::string_view what) {
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

SessionOptions Scripted(const std::string& script) {
    SessionOptions options;
    options.date = "2027-01-14 07:31:00";
    options.rows = 40;
    options.extraFiles.emplace_back("SAMPLE.DAT", ReadFileBytes(SAMPLES_DIR "/SAMPLE.DAT"));
    // bash -c takes the argument after the script as $0, which is how both scripts get the
    // program's path without it being pasted into shell text.
    options.command = {"/bin/bash", "-c", script, LUNAVUE_BINARY};
    return options;
}

// Each run adds its command and exit code to codes, and a comparison adds its line only when it
// holds, so one string shows results and order together. The third undo finds nothing left and
// must exit with 1.
TEST(Undo, AFileMadeAndChangedIsTakenBackToNothingAndBroughtBackExactly) {
    const std::string script =
        "L=\"$0\"\n"
        "run() { \"$L\" \"$@\" >>out 2>>err; echo \"$1 $?\" >>codes; }\n"
        "run add fresh --create --start --date -20; cp fresh.DAT made\n"
        "run add fresh --type 2 --date -3; cp fresh.DAT changed\n"
        "run undo fresh; cmp -s fresh.DAT made && echo same-as-made >>codes\n"
        "run undo fresh; test -e fresh.DAT || echo removed >>codes\n"
        "run undo fresh\n"
        "run undo fresh --redo; cmp -s fresh.DAT made && echo same-as-made >>codes\n"
        "run undo fresh --redo; cmp -s fresh.DAT changed && echo same-as-changed >>codes\n"
        "\"$L\" log fresh >log 2>>err\n"
        "ls -a >listing\n"
        "echo ALL-DONE\n";
    PtySession session(Scripted(script));
    ASSERT_TRUE(session.Start());
    // The commands write to files, so this marker reaches the screen only when the script is
    // through.
    ASSERT_TRUE(session.WaitForText("ALL-DONE")) << session.ScreenText();
    EXPECT_EQ(session.WaitForExit(), 0);
    const auto& folder = session.Directory();
    EXPECT_EQ(ReadFileBytes(folder / "codes"),
              "add 0\nadd 0\nundo 0\nsame-as-made\nundo 0\nremoved\nundo 1\nundo 0\nsame-as-made\nundo 0\n"
              "same-as-changed\n");
    // All runs append their errors here, so equality also proves that only the third undo
    // complained.
    EXPECT_EQ(ReadFileBytes(folder / "err"),
              "lunavue undo: every kept change of fresh.DAT is undone already (lunavue log lists them); nothing was "
              "undone\n");
    const std::string log = ReadFileBytes(folder / "log");
    // The session's date less 20 days: 14 January 2027 back to 25 December 2026.
    EXPECT_TRUE(log.starts_with("1  Thu 14 Jan 2027 07:31  add: Friday 25 December 2026: cycle start tagged")) << log;
    // Two adds, two undos that worked and two redos; the refused undo leaves no entry.
    EXPECT_EQ(Count(log, "\n"), 6u) << log;
    EXPECT_EQ(Count(log, "  undo: redid change "), 2u) << log;
    EXPECT_NE(ReadFileBytes(folder / "listing").find(".fresh.DAT.lunavue-history\n"), std::string::npos);
}

// The history of a passphrase file opens with the passphrase asked on the terminal, once
// a run; without a terminal to ask on, undo fails and changes nothing.
TEST(Undo, APassphraseFilesHistoryIsAskedForOnTheTerminal) {
    // setsid runs the lone undo without a controlling terminal and /dev/null replaces its input,
    // so it has nowhere to ask; -w passes on its exit code.
    const std::string script =
        "L=\"$0\"\n"
        "\"$L\" encrypt SAMPLE --passphrase >/dev/null 2>&1; echo \"encrypt $?\" >>codes; cp SAMPLE.DAT sealed\n"
        "\"$L\" add SAMPLE --temp 36.81 --date -2 >/dev/null 2>>err; echo \"add $?\" >>codes; cp SAMPLE.DAT added\n"
        "cp .SAMPLE.DAT.lunavue-history history\n"
        "setsid -w \"$L\" undo SAMPLE </dev/null >/dev/null 2>>alone; echo \"alone $?\" >>codes\n"
        "cmp -s SAMPLE.DAT added && cmp -s .SAMPLE.DAT.lunavue-history history && echo untouched >>codes\n"
        "\"$L\" undo SAMPLE >/dev/null 2>>err; echo \"undo $?\" >>codes\n"
        "cmp -s SAMPLE.DAT sealed && echo same-as-sealed >>codes\n"
        "\"$L\" undo SAMPLE --redo >/dev/null 2>>err; echo \"redo $?\" >>codes\n"
        "cmp -s SAMPLE.DAT added && echo same-as-added >>codes\n"
        "grep -c 36.81 .SAMPLE.DAT.lunavue-history >>codes\n"
        "echo ALL-DONE\n";
    PtySession session(Scripted(script));
    ASSERT_TRUE(session.Start());
    // encrypt twice, add, undo and redo once each.
    for (size_t nth = 1; nth <= 5; ++nth) {
        // Counts in everything received, not on the screen, where an earlier prompt may still
        // stand and be taken for the new one. The lone undo adds no prompt.
        ASSERT_TRUE(session.WaitUntil([&] { return Count(session.Received(), "Passphrase") >= nth; }, ScryptTimeout))
            << "no prompt " << nth << "\n"
            << session.ScreenText();
        session.Send("kept secret\r");
    }
    ASSERT_TRUE(session.WaitForText("ALL-DONE", ScryptTimeout)) << session.ScreenText();
    EXPECT_EQ(session.WaitForExit(), 0);
    const auto& folder = session.Directory();
    // The last 0 is grep's count: the temperature 36.81 must not be readable in the history file.
    EXPECT_EQ(ReadFileBytes(folder / "codes"),
              "encrypt 0\nadd 0\nalone 1\nuntouched\nundo 0\nsame-as-sealed\nredo 0\nsame-as-added\n0\n");
    EXPECT_EQ(ReadFileBytes(folder / "err"), "");
    EXPECT_NE(ReadFileBytes(folder / "alone").find("no passphrase given"), std::string::npos)
        << ReadFileBytes(folder / "alone");
}
}  // namespace
