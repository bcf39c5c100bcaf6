// lunavue export run in the process: where its calendar goes and how it is written.
#include "cli/export_command.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/store.h"
#include "records/record_file.h"
#include "tests/support/calendar_fixture.h"
#include "tests/support/caught_stream.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/store_day.h"

namespace {
// Runs the export command inside the test process and compares its exit code, its captured output
// and the bytes, modes and neighbours of the files it leaves. The store and the current folder are
// shared state: SetUp fixes the store's day, fills in the cycles and saves them as cycles.DAT, and
// the tests then export by the name cycles. A test that moves the day, the umask or a process
// limit does so around its own calls. File names are relative, so the scratch folder has to be the
// current one, and a listing of it shows leftovers.
class ExportCommandTest : public ::testing::Test {
protected:
    // The 22nd lies before the expected start on 30 December, so a reminder three days ahead, on
    // the 27th, is still to come. A failed save here is fatal and keeps the test body from running
    // without records.
    void SetUp() override {
        SetStoreDay(22, 12, 2026);
        TagVaryingCycles(true);
        ASSERT_TRUE(SaveRecordsFile("cycles").saved);
    }

    static int Export(std::vector<const char*> arguments) {
        return RunCommand("export", static_cast<int>(arguments.size()), arguments.data(), StoreMoment());
    }
    // The export with what it prints to standard output, and its exit code.
    static std::string ExportToStandardOutput(std::vector<const char*> arguments, int& code) {
        // Output is caught from here until Release, so the command has to run between the two.
        Caught out(STDOUT_FILENO);
        code = Export(arguments);
        return out.Release();
    }
    // A file that cannot be opened reads as an empty string, just like an empty file; the caller's
    // comparison has to tell them apart.
    static std::string ReadBytes(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // An existing file is emptied in place and keeps its mode, which the test of a replaced
    // calendar relies on after setting 0640.
    static void WriteBytes(const std::string& name, const std::string& bytes) {
        std::ofstream out(name, std::ios::binary);
        out << bytes;
    }
    // The iterator gives names in no fixed order, hence the sort. Names that begin with a dot are
    // listed too, so a hidden temporary file would show.
    static std::vector<std::string> Entries() {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(".")) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
    static std::filesystem::perms Mode(const std::string& name) { return std::filesystem::status(name).permissions(); }

    ScratchFolder folder_{"export"};
};

TEST_F(ExportCommandTest, AFileAndStandardOutputGetTheSameCalendar) {
    ASSERT_EQ(Export({"cycles", "--ics", "cycles.ics", "--history", "--remind", "3"}), 0);
    int printedCode = -1, dashCode = -1;
    const std::string printed = ExportToStandardOutput({"cycles", "--ics", "--history", "--remind", "3"}, printedCode);
    const std::string dash = ExportToStandardOutput({"cycles", "--ics", "-", "--remind", "3", "--history"}, dashCode);
    EXPECT_EQ(printedCode, 0);
    EXPECT_EQ(dashCode, 0);
    const std::string written = ReadBytes("cycles.ics");
    EXPECT_EQ(written.rfind("BEGIN:VCALENDAR\r\n", 0), 0u);
    // The closing line is 13 characters and a CRLF, 15 bytes, so a difference of 15 means that
    // nothing follows it.
    EXPECT_EQ(written.size() - written.rfind("END:VCALENDAR\r\n"), 15u);
    EXPECT_EQ(printed, written);
    EXPECT_EQ(dash, written);
}

// The fixture's cycles put the next start on Wednesday 30 December 2026, its 90 % range
// ending on Thursday 7 January; a reminder two days before it falls on the 28th. A
// reminder whose day has passed is not set, and a start past its day is told, late after
// the range; the calendar is written all the same.
TEST_F(ExportCommandTest, NoReminderInThePastAndAnOverdueStartIsTold) {
    struct Case {
        Int16 day, month, year;
        bool alarm;
        const char* told;  // on standard error
    } cases[] = {
        {27, 12, 2026, true, ""},
        {28, 12, 2026, true, ""},
        {29, 12, 2026, false, "lunavue export: the reminder's day has passed; no reminder is set\n"},
        {30, 12, 2026, false, "lunavue export: the reminder's day has passed; no reminder is set\n"},
        {31, 12, 2026, false,
         "lunavue export: the next start is 1 day past the expected day, Wednesday 30 December 2026, inside the 90 % "
         "range to Thursday 7 January 2027; no reminder is set\n"},
        {7, 1, 2027, false,
         "lunavue export: the next start is 8 days past the expected day, Wednesday 30 December 2026, inside the 90 % "
         "range to Thursday 7 January 2027; no reminder is set\n"},
        {11, 1, 2027, false,
         "lunavue export: the next start is late by 4 days: its 90 % range ended Thursday 7 January 2027 (expected "
         "Wednesday 30 December 2026); no reminder is set\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.year << "-" << c.month << "-" << c.day);
        // Only the day moves; the expected start stays on 30 December. So 31 December is 1 day
        // past it and 7 January is 8, while 11 January is counted from the end of the range on the
        // 7th, which makes 4.
        SetStoreDay(c.day, c.month, c.year);
        Caught err(STDERR_FILENO);
        ASSERT_EQ(Export({"cycles", "--ics", "cycles.ics", "--remind", "2"}), 0);
        EXPECT_EQ(err.Release(), c.told);
        const std::string written = ReadBytes("cycles.ics");
        EXPECT_NE(written.find("DTSTART;VALUE=DATE:20261230\r\n"), std::string::npos);
        EXPECT_EQ(written.find("BEGIN:VALARM") != std::string::npos, c.alarm) << written;
    }
    // Without --remind an overdue start is told without a word of reminders.
    SetStoreDay(2, 1, 2027);
    Caught err(STDERR_FILENO);
    ASSERT_EQ(Export({"cycles", "--ics", "cycles.ics"}), 0);
    EXPECT_EQ(err.Release(),
              "lunavue export: the next start is 3 days past the expected day, Wednesday 30 December 2026, inside the "
              "90 % range to Thursday 7 January 2027\n");
}

TEST_F(ExportCommandTest, ANewCalendarIsForItsOwnerOnlyAndAReplacedOneKeepsItsMode) {
    // A file made with the usual 0666 would end up as 0666 under the first mask and 0644 under the
    // second; 0600 under both shows that the mode does not hang on the umask.
    for (mode_t mask : {mode_t{0}, mode_t{022}}) {
        SCOPED_TRACE(mask);
        std::filesystem::remove("cycles.ics");
        mode_t previous = umask(mask);
        int code = Export({"cycles", "--ics", "cycles.ics"});
        // The mask belongs to the whole process, so it is put back before a failed check can leave
        // the test.
        umask(previous);
        ASSERT_EQ(code, 0);
        EXPECT_EQ(Mode("cycles.ics"), std::filesystem::perms(0600));
    }
    std::filesystem::permissions("cycles.ics", std::filesystem::perms(0640));
    WriteBytes("cycles.ics", "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n");
    ASSERT_EQ(Export({"cycles", "--ics", "cycles.ics", "--history"}), 0);
    EXPECT_NE(ReadBytes("cycles.ics").find("start-20261201@lunavue"), std::string::npos);
    EXPECT_EQ(Mode("cycles.ics"), std::filesystem::perms(0640));
    EXPECT_EQ(Entries(), (std::vector<std::string>{"cycles.DAT", "cycles.ics"}));
}

// A write that fails part way leaves the earlier calendar whole and nothing beside it.
TEST_F(ExportCommandTest, AFailedWriteLeavesTheEarlierCalendarWhole) {
    const std::string earlier = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nEND:VCALENDAR\r\n";
    WriteBytes("cycles.ics", earlier);
    rlimit previous{};
    getrlimit(RLIMIT_FSIZE, &previous);
    rlimit limit = previous;
    // Only the soft limit is lowered. The hard one stays, so that a user without privileges can
    // raise the limit again afterwards.
    limit.rlim_cur = 512;  // the records fit; the calendar does not
    // Going over the limit raises SIGXFSZ, which would end the test process; ignored, it lets the
    // write fail with an error that the command can handle.
    auto* previousHandler = signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &limit);
    int code = Export({"cycles", "--ics", "cycles.ics", "--history"});
    // The limit is lifted before the checks, since it would also cut off a test log written to a
    // file.
    setrlimit(RLIMIT_FSIZE, &previous);
    signal(SIGXFSZ, previousHandler);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(ReadBytes("cycles.ics"), earlier);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"cycles.DAT", "cycles.ics"}));

    EXPECT_EQ(Export({"cycles", "--ics", "missing/cycles.ics"}), 1);
    EXPECT_FALSE(std::filesystem::exists("missing"));
}

// Only an earlier calendar or an empty file is replaced: a data file given as OUT by
// mistake keeps the records.
TEST_F(ExportCommandTest, AnExistingFileThatIsNoCalendarIsLeftAlone) {
    const std::string records = ReadBytes("cycles.DAT");
    // A vCard shares its first nine characters, BEGIN:VCA, with a calendar, so a look at BEGIN:
    // alone would not keep this file.
    WriteBytes("notes.txt", "BEGIN:VCARD\r\n");
    WriteBytes("empty.ics", "");
    std::filesystem::create_directory("folder.ics");
    struct Case {
        const char* out;
        int exitCode;
    } cases[] = {{"cycles.DAT", 1}, {"notes.txt", 1}, {"folder.ics", 1}, {"empty.ics", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out);
        // Only a regular file has bytes to compare; the folder is checked by its kind after the
        // loop.
        std::string before = std::filesystem::is_regular_file(c.out) ? ReadBytes(c.out) : "";
        EXPECT_EQ(Export({"cycles", "--ics", c.out}), c.exitCode);
        if (c.exitCode == 1 && std::filesystem::is_regular_file(c.out)) {
            EXPECT_EQ(ReadBytes(c.out), before);
        }
        if (c.exitCode == 0) {
            EXPECT_EQ(ReadBytes(c.out).rfind("BEGIN:VCALENDAR\r\n", 0), 0u);
        }
    }
    EXPECT_EQ(ReadBytes("cycles.DAT"), records);
    EXPECT_TRUE(std::filesystem::is_directory("folder.ics"));
}
}  // namespace
