// Two programs changing one data file at the same moment: real `lunavue add` processes,
// started together, on the real clock. Each must find the other's reading in the file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/scratch_folder.h"

namespace {
struct Finished {
    int code = -1;
    std::string err;
};

std::string IsoDaysAgo(int days) {
    std::time_t when = std::time(nullptr) - static_cast<std::time_t>(days) * 86400;
    std::tm local{};
    localtime_r(&when, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

// The readings of a data file by date, "M/D/YYYY" as its lines give them.
std::map<std::string, std::string> Readings(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::map<std::string, std::string> readings;
    std::string line;
    bool inReadings = false;
    while (std::getline(in, line)) {
        if (line.rfind("Temperatures", 0) == 0) inReadings = true;
        if (line.rfind("The five", 0) == 0) inReadings = false;
        int month = 0, day = 0, year = 0;
        char value[16] = "";
        if (inReadings && std::sscanf(line.c_str(), " %d / %d / %d = %15s", &month, &day, &year, value) == 4)
            readings[std::to_string(month) + "/" + std::to_string(day) + "/" + std::to_string(year)] = value;
    }
    return readings;
}

std::string CellOf(const std::string& iso) {
    int year = 0, month = 0, day = 0;
    std::sscanf(iso.c_str(), "%d-%d-%d", &year, &month, &day);
    return std::to_string(month) + "/" + std::to_string(day) + "/" + std::to_string(year);
}

// Starts each command in a child that waits at a gate; all are let go at once, so that
// they race as two commands typed in two terminals at the same second do.
std::vector<Finished> RunTogether(const std::vector<std::vector<std::string>>& commands) {
    int gate[2];
    EXPECT_EQ(pipe(gate), 0);
    std::vector<std::pair<pid_t, int>> children;
    for (const auto& arguments : commands) {
        int err[2];
        EXPECT_EQ(pipe(err), 0);
        pid_t child = fork();
        if (child == 0) {
            close(gate[1]);
            char byte;
            while (read(gate[0], &byte, 1) > 0) {
            }
            dup2(err[1], STDERR_FILENO);
            int null = open("/dev/null", O_WRONLY);
            dup2(null, STDOUT_FILENO);
            std::vector<char*> argv = {const_cast<char*>(LUNAVUE_BINARY)};
            for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
            argv.push_back(nullptr);
            execv(LUNAVUE_BINARY, argv.data());
            _exit(127);
        }
        close(err[1]);
        children.push_back({child, err[0]});
    }
    close(gate[0]);
    close(gate[1]);  // the gate opens
    std::vector<Finished> finished;
    for (auto [child, err] : children) {
        Finished done;
        char buffer[512];
        for (ssize_t got; (got = read(err, buffer, sizeof buffer)) > 0;) done.err.append(buffer, static_cast<size_t>(got));
        close(err);
        int status = 0;
        waitpid(child, &status, 0);
        done.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        finished.push_back(done);
    }
    return finished;
}

Finished RunAlone(const std::vector<std::string>& arguments) { return RunTogether({arguments}).front(); }

// A data file whose cycle began 30 days ago, so that readings go on any of the last 26
// days; elsewhere, when asked, a second hard link to it.
class WritersTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(RunAlone({"add", "c", "--create", "--start", "--date", IsoDaysAgo(30)}).code, 0);
    }

    ScratchFolder folder_{"writers"};
};

TEST_F(WritersTest, TwoAddsStartedTogetherBothLand) {
    struct Case {
        const char* name;
        bool hardLinked;  // the file is written in place
        int pairs;
    } cases[] = {{"a file of one name", false, 200}, {"a file with a second hard link", true, 60}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.hardLinked) std::filesystem::create_hard_link("c.DAT", "other.DAT");
        int lost = 0, failed = 0;
        for (int i = 0; i < c.pairs; ++i) {
            const int first = 1 + (i % 12) * 2;  // the days differ from pair to pair
            const std::string one = IsoDaysAgo(first), two = IsoDaysAgo(first + 1);
            char value[8];
            std::snprintf(value, sizeof value, "36.%02d", 10 + i % 80);
            std::vector<Finished> runs = RunTogether(
                {{"add", "c", "--date", one, "--temp", value}, {"add", "c", "--date", two, "--temp", value}});
            for (const Finished& run : runs) {
                if (run.code != 0) ++failed;
                EXPECT_EQ(run.code, 0) << run.err;
            }
            std::map<std::string, std::string> readings = Readings("c.DAT");
            if (readings[CellOf(one)] != value) ++lost;
            if (readings[CellOf(two)] != value) ++lost;
        }
        EXPECT_EQ(lost, 0) << "readings lost in " << c.pairs << " pairs";
        EXPECT_EQ(failed, 0);
        if (c.hardLinked) {
            std::ifstream a("c.DAT", std::ios::binary), b("other.DAT", std::ios::binary);
            std::stringstream sa, sb;
            sa << a.rdbuf();
            sb << b.rdbuf();
            EXPECT_EQ(sa.str(), sb.str());
        }
        // No temporary file stays; the history of the changes does, holding the newest.
        for (const auto& entry : std::filesystem::directory_iterator(".")) {
            const std::string leaf = entry.path().filename().string();
            if (leaf == ".c.DAT.lunavue-history") continue;
            EXPECT_EQ(leaf.find(".lunavue-"), std::string::npos) << entry.path();
        }
    }
}

// While the folder is locked, the adds wait; an editor's change made meanwhile is what
// they start from. Nothing here depends on which process comes first.
TEST_F(WritersTest, AnAddReadsTheFileOnlyOnceItHoldsTheLock) {
    // The file as an editor will have left it: one more reading, 20 days ago.
    std::filesystem::create_directory("editor");
    std::filesystem::copy_file("c.DAT", "editor/c.DAT");
    ASSERT_EQ(RunAlone({"add", "editor/c", "--date", IsoDaysAgo(20), "--temp", "36.77"}).code, 0);

    int folder = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_EQ(flock(folder, LOCK_EX), 0);
    int gate[2];
    ASSERT_EQ(pipe(gate), 0);
    pid_t runner = fork();
    if (runner == 0) {
        close(gate[1]);
        std::vector<Finished> runs = RunTogether({{"add", "c", "--date", IsoDaysAgo(5), "--temp", "36.55"},
                                                  {"add", "c", "--date", IsoDaysAgo(6), "--temp", "36.66"}});
        _exit(runs[0].code == 0 && runs[1].code == 0 ? 0 : 1);
    }
    close(gate[0]);
    close(gate[1]);
    // The editor writes while the lock is held: whether the adds have started yet or not,
    // neither may have read the file.
    std::filesystem::rename("editor/c.DAT", "c.DAT");
    flock(folder, LOCK_UN);
    close(folder);
    int status = 0;
    ASSERT_EQ(waitpid(runner, &status, 0), runner);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::map<std::string, std::string> readings = Readings("c.DAT");
    EXPECT_EQ(readings[CellOf(IsoDaysAgo(20))], "36.77");
    EXPECT_EQ(readings[CellOf(IsoDaysAgo(5))], "36.55");
    EXPECT_EQ(readings[CellOf(IsoDaysAgo(6))], "36.66");
}

TEST_F(WritersTest, AWriterThatNeverGetsTheLockChangesNothingAndSaysWhy) {
    std::ifstream before("c.DAT", std::ios::binary);
    std::stringstream bytes;
    bytes << before.rdbuf();
    int folder = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_EQ(flock(folder, LOCK_EX), 0);
    Finished run = RunAlone({"add", "c", "--date", IsoDaysAgo(5), "--temp", "36.55"});
    close(folder);
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.err, "lunavue add: c: another Lunavue is changing a file in its folder; nothing was changed, try "
                       "again in a moment\n");
    std::ifstream after("c.DAT", std::ios::binary);
    std::stringstream now;
    now << after.rdbuf();
    EXPECT_EQ(now.str(), bytes.str());
}
}  // namespace

namespace {
// True once the process holds the folder open: a writer does so only to wait for its
// lock, so by then it has looked at what stands where it will write.
bool WaitsOnFolder(pid_t process, const std::filesystem::path& folder) {
    const std::filesystem::path fds = "/proc/" + std::to_string(process) + "/fd";
    for (int tries = 0; tries < 2000; ++tries) {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(fds, error))
            if (std::filesystem::read_symlink(entry.path(), error) == folder) return true;
        usleep(1000);
    }
    return false;
}
}  // namespace

// What a writer found before it waited is not what it keeps to: an OUT made read-only
// while it waited is left alone, not replaced by a file of the writer's own.
TEST_F(WritersTest, AWriterJudgesTheFileAsItStandsOnceItHoldsTheLock) {
    ASSERT_EQ(RunAlone({"add", "c", "--start", "--date", IsoDaysAgo(2)}).code, 0);  // a whole cycle to export
    int folder = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_EQ(flock(folder, LOCK_EX), 0);
    int err[2], execed[2];
    ASSERT_EQ(pipe(err), 0);
    // Closed by the exec: until then the child still holds the test's own descriptors,
    // the locked folder among them.
    ASSERT_EQ(pipe2(execed, O_CLOEXEC), 0);
    pid_t writer = fork();
    if (writer == 0) {
        close(execed[0]);
        dup2(err[1], STDERR_FILENO);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        execl(LUNAVUE_BINARY, LUNAVUE_BINARY, "export", "c", "--ics", "out.ics", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(err[1]);
    close(execed[1]);
    char byte;
    while (read(execed[0], &byte, 1) > 0) {
    }
    close(execed[0]);
    const bool waiting = WaitsOnFolder(writer, std::filesystem::canonical("."));
    // The calendar of another export, which its owner then made read-only.
    { std::ofstream("out.ics") << "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n"; }
    std::filesystem::permissions("out.ics", std::filesystem::perms(0444));
    flock(folder, LOCK_UN);
    close(folder);
    std::string told;
    char buffer[512];
    for (ssize_t got; (got = read(err[0], buffer, sizeof buffer)) > 0;) told.append(buffer, static_cast<size_t>(got));
    close(err[0]);
    int status = 0;
    waitpid(writer, &status, 0);
    ASSERT_TRUE(waiting) << "the export never waited for the lock";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << told;
    EXPECT_EQ(told, "lunavue export: out.ics could not be written: it is read-only (its owner may not write it)\n");
    std::ifstream in("out.ics", std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    EXPECT_EQ(bytes.str(), "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n");
    EXPECT_EQ(std::filesystem::status("out.ics").permissions(), std::filesystem::perms(0444));
}
