// lunavue status: the line for a prompt and its exit status, from the fixed sample under
// the dates of its last cycle and the next.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/e2e_terminal.h"

namespace {
// The sample's latest start is Friday 18 December 2026; the calendar method expects the
// next on Friday 15 January 2027, its fertile phase from 24 December to 7 January.
const std::string Sample = ReadFileBytes(std::filesystem::path(SAMPLES_DIR) / "SAMPLE.DAT");

// One start and no complete cycle.
constexpr const char* OneStart =
    "Cycle beginning dates. Num of cycles followed by list.\r\n0\r\n12 / 18 / 2026\r\n"
    "Temperatures for days between cycles.\r\n0\r\nThe five different day types.\r\n\r\n\r\n\r\n\r\n\r\n"
    "The days that have been categorized\r\n0\r\n";

// Each case runs in a session of its own, its clock set to the case's date. Days count from the
// start as day 1: 24 December is 6 days after 18 December, so day 7, and 22 days before 15
// January. Lateness counts from the end of the 90 % range, not from the expected day: 20 January
// is late by 3 days, counted from 17 January.
TEST(Status, OneLineForAPromptAndAnExitStatusForAScript) {
    struct Case {
        const char* date;
        std::vector<std::string> arguments;
        // Without --within the status is 0 here, even with too few records. With it, 0 means that
        // a start or fertile phase begins within that many days, today included, or that the start
        // is late; otherwise it is 1, as when there is no estimate. On 13 January, 2 days ahead,
        // --within 1 gives 1 and --within 2 gives 0.
        int exitCode;
        std::string out;
    } cases[] = {
        {"2026-12-24",
         {"status", "SAMPLE"},
         0,
         "day 7, potentially fertile, next start in 22 days (Fri 15 Jan 2027, 90 % +-2)\n"},
        // The phase begins today.
        {"2026-12-24",
         {"status", "SAMPLE", "--within", "0"},
         0,
         "day 7, potentially fertile, next start in 22 days (Fri 15 Jan 2027, 90 % +-2)\n"},
        {"2026-12-21",
         {"status", "SAMPLE", "--within", "2"},
         1,
         "day 4, next start in 25 days (Fri 15 Jan 2027, 90 % +-2)\n"},
        // The fertile phase in three days is what makes it 0, and the line says so.
        {"2026-12-21",
         {"status", "--within=3", "SAMPLE"},
         0,
         "day 4, next start in 25 days (Fri 15 Jan 2027), fertile phase from Thu 24 Dec\n"},
        // Begun already: only what is still to begin counts.
        {"2026-12-30",
         {"status", "SAMPLE", "--within", "2"},
         1,
         "day 13, potentially fertile, next start in 16 days (Fri 15 Jan 2027, 90 % +-2)\n"},
        {"2027-01-13",
         {"status", "SAMPLE", "--within", "1"},
         1,
         "day 27, next start in 2 days (Fri 15 Jan, 90 % +-2)\n"},
        {"2027-01-13",
         {"status", "SAMPLE", "--within", "2"},
         0,
         "day 27, next start in 2 days (Fri 15 Jan, 90 % +-2)\n"},
        {"2027-01-15",
         {"status", "SAMPLE", "--within", "0"},
         0,
         "day 29, next start expected today (Fri 15 Jan, 90 % +-2)\n"},
        {"2027-01-17",
         {"status", "SAMPLE"},
         0,
         "day 31, 2 days past the expected day (Fri 15 Jan), inside the 90 % range\n"},
        {"2027-01-20",
         {"status", "SAMPLE"},
         0,
         "day 34, late by 3 days (expected Fri 15 Jan, 90 % range to Sun 17 Jan)\n"},
        {"2027-01-20",
         {"status", "SAMPLE", "--within", "0"},
         0,
         "day 34, late by 3 days (expected Fri 15 Jan, 90 % range to Sun 17 Jan)\n"},
        {"2026-12-24", {"status", "ONE"}, 0, "day 7; too few records for an estimate (two starts needed)\n"},
        {"2026-12-24",
         {"status", "ONE", "--within", "30"},
         1,
         "day 7; too few records for an estimate (two starts needed)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.date) + " " + ::testing::PrintToString(c.arguments));
        SessionOptions options;
        // The faked clock runs on from this time, in UTC; nine in the morning keeps a run far from
        // midnight, where the day number would change.
        options.date = std::string(c.date) + " 09:00:00";
        options.extraFiles = {{"SAMPLE.DAT", Sample}, {"ONE.DAT", OneStart}};
        // The shell sends both streams to files and then execs the program, so out and err are its
        // exact bytes and the exit code is its own.
        CommandRun run = RunCommand(options, c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(run.out, c.out);
        // An exit status of 1 from --within is an answer, not a failure, so nothing is said on
        // standard error.
        EXPECT_EQ(run.err, "");
        // At most 80 characters and the newline; size() counts bytes, which is the same for these
        // ASCII lines.
        EXPECT_LE(run.out.size(), 80u + 1);
        EXPECT_TRUE(run.settingsKept);
    }
}

TEST(Status, FailuresAreToldOnStandardError) {
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
        std::string err;
    } cases[] = {
        {{"status", "nothing"},
         1,
         "lunavue status: nothing: no such file (looked for nothing.dat and nothing.DAT, in any case)\n"},
        {{"status", "nothing", "--within", "2"},
         1,
         "lunavue status: nothing: no such file (looked for nothing.dat and nothing.DAT, in any case)\n"},
        {{"status", "SAMPLE", "--within"},
         2,
         "lunavue status: --within needs a number of days, as 2; try 'lunavue status --help'\n"},
        {{"status", "SAMPLE", "--within", "-1"},
         2,
         "lunavue status: --within takes a number of days up to 999, as 2, not -1\nUsage: lunavue status [NAME] [--within "
         "DAYS]\n"},
        {{"status", "SAMPLE", "other"},
         2,
         "lunavue status: one name at most; this is one more: other\nUsage: lunavue status [NAME] [--within DAYS]\n"},
        {{"status"},
         2,
         "lunavue status: the name of a data file is missing: give NAME or set LUNAVUE_FILE\nUsage: lunavue status "
         "[NAME] [--within DAYS]\n"},
        {{"status", "SAMPLE", "--json"}, 2, "lunavue status: unknown option --json; try 'lunavue status --help'\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        SessionOptions options;
        options.date = "2026-12-24 09:00:00";
        options.extraFiles = {{"SAMPLE.DAT", Sample}};
        // The harness drops LUNAVUE_FILE from the environment, so a developer's own setting cannot
        // supply the name that the bare "status" case lacks.
        CommandRun run = RunCommand(options, c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, c.err);
    }
}
// A status line in a shell prompt, of a file encrypted with a passphrase: it never asks,
// whether its output is captured or it is told --no-prompt, and says so in one line.
TEST(Status, APassphraseFileInAPromptIsToldNotAsked) {
    SessionOptions options;
    options.date = "2026-12-24 09:00:00";
    options.rows = 40;
    options.extraFiles = {{"SAMPLE.DAT", Sample}};
    // bash takes the argument after the script as $0, here the program's path. The second status
    // writes to the terminal itself, so --no-prompt is what must keep it from asking.
    options.command = {"/bin/bash", "-c",
                       "L=\"$0\"\n"
                       "\"$L\" encrypt SAMPLE --passphrase >/dev/null 2>&1; echo \"encrypt $?\" >>codes\n"
                       "line=$(\"$L\" status SAMPLE 2>/dev/null); echo \"captured $? $line\" >>codes\n"
                       "\"$L\" status SAMPLE --no-prompt 2>/dev/null; echo \"told $?\" >>codes\n"
                       "echo ALL-DONE\n",
                       LUNAVUE_BINARY};
    // RunCommand only waits for the end; this test must type while the script runs, so it drives
    // the session itself.
    PtySession session(options);
    ASSERT_TRUE(session.Start());
    // encrypt asks twice; nothing after it asks.
    for (int nth = 1; nth <= 2; ++nth) {
        // The first prompt stays in the received text, so a plain search would succeed at once the
        // second time and send the answer too early. Counting makes the nth answer wait for the
        // nth prompt.
        ASSERT_TRUE(session.WaitUntil(
            [&] {
                const std::string& got = session.Received();
                size_t count = 0;
                for (size_t at = got.find("Passphrase"); at != std::string::npos; at = got.find("Passphrase", at + 1))
                    ++count;
                return count >= static_cast<size_t>(nth);
            },
            Milliseconds{60000}))
            << session.ScreenText();
        session.Send("kept secret\r");
    }
    // Should a status command ask after all, the script would hang there and this wait would fail.
    ASSERT_TRUE(session.WaitForText("ALL-DONE", Milliseconds{60000})) << session.ScreenText();
    // This is the status of the script's last echo; those of the program are in the codes file.
    EXPECT_EQ(session.WaitForExit(), 0);
    EXPECT_EQ(ReadFileBytes(session.Directory() / "codes"), "encrypt 0\ncaptured 1 encrypted; no key\ntold 1\n");
    // The captured line went into codes, so this text on the screen comes from the --no-prompt
    // run.
    EXPECT_NE(session.ScreenText().find("encrypted; no key"), std::string::npos) << session.ScreenText();
    // First and last occurrence are the same place: the screen shows the repeat prompt no more
    // than once.
    EXPECT_EQ(session.ScreenText().find("Passphrase again"), session.ScreenText().rfind("Passphrase again"));
}
}  // namespace
