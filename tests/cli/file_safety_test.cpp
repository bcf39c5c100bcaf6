// What the commands and the save do to files that are not theirs to replace: the user's
// own files beside a data file, pipes and devices, read-only files, other users' files,
// and text from outside that would reach the terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <grp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/store.h"
#include "core/text_controls.h"
#include "records/data_file_name.h"
#include "records/folder_lock.h"
#include "records/record_file.h"
#include "tests/support/command_run.h"
#include "tests/support/file_bytes.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/store_day.h"

namespace {
namespace fs = std::filesystem;

// The shipped sample as the data file cycles.DAT, on a day its records reach.
class FileSafetyTest : public ::testing::Test {
protected:
    // The store is reached without an object, so it outlives a single test and is reset before the
    // day and the file are set.
    void SetUp() override {
        ResetStore();
        SetStoreDay(24, 12, 2026);
        WriteFileBytes("cycles.DAT", FileBytes(SAMPLES_DIR "/SAMPLE.DAT"));
    }

    ScratchFolder folder_{"safety"};
};

TEST_F(FileSafetyTest, TheUsersOwnFilesOutliveEverySaveAndExport) {
    // These names lie close to ones a program might pick for backups or temporary files beside
    // cycles.DAT and the outputs below, so a cleanup by a loose pattern would hit one of them.
    const std::vector<std::string> own = {"cycles.DAT.backup", "cycles.DAT.201226", "cycles.DAT.oldone", "cycles.bak",
                                          "cycles.DAT~",       "cal.ics.backup",    "cal.ics.201226",    "g.svg.print1",
                                          "c.svg.backup",      "try.DAT.backup",    "out.csv.backup"};
    // Both times, of access and of change, are set an hour back, so that a cleanup that goes by
    // age would take the files for stale ones.
    const timespec old[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
    for (const std::string& name : own) {
        WriteFileBytes(name, "the user's own " + name + "\n");
        ASSERT_EQ(utimensat(AT_FDCWD, name.c_str(), old, 0), 0);
    }
    fs::create_hard_link("cycles.DAT", "linked.DAT");  // the save in place as well

    // The order matters: out.csv is exported before it is imported, --force lets the import
    // replace cycles, and undo needs the changes made before it, as --redo needs the undo.
    const std::vector<std::vector<std::string>> commands = {
        {"add", "cycles", "--date", "2026-12-20", "--no-type"},
        {"add", "cycles", "--date", "2026-12-20", "--type", "2"},
        {"export", "cycles", "--ics", "cal.ics"},
        {"export", "cycles", "--ics", "cal.ics", "--history"},
        {"export", "cycles", "--csv", "out.csv"},
        {"import", "out.csv", "cycles", "--force"},
        {"graph", "cycles", "--svg", "g.svg"},
        {"chart", "cycles", "--svg", "c.svg"},
        {"--sample", "try"},
        {"undo", "cycles"},
        {"undo", "cycles", "--redo"},
        {"log", "cycles"},
        {"show", "cycles"},
    };
    for (const auto& command : commands) {
        Ran ran = RunLunavue(command);
        EXPECT_EQ(ran.code, 0) << ::testing::PrintToString(command) << ran.err;
    }
    // The same save once more through the functions themselves, without a command around them; the
    // load gives it records to write.
    ASSERT_EQ(LoadRecordsFile("cycles").outcome, LoadStatus::Loaded);
    EXPECT_TRUE(SaveRecordsFile("cycles").saved);

    for (const std::string& name : own) EXPECT_EQ(FileBytes(name), "the user's own " + name + "\n") << name;
    // Of the program's own files only the history of the changes stays.
    EXPECT_TRUE(fs::exists(".cycles.DAT.lunavue-history"));
    // Besides the history, a name holding .lunavue- would be a working file that a command had not
    // removed.
    for (const auto& entry : fs::directory_iterator("."))
        if (!IsHistoryName(entry.path().c_str())) {
            EXPECT_EQ(entry.path().filename().string().find(".lunavue-"), std::string::npos) << entry.path();
        }
}

// What another program reads from the pipe while the command writes into it.
std::string ReadPipeWhile(const char* fifo, const std::function<void()>& write) {
    std::string got;
    // Reading needs a thread of its own: opening a FIFO for reading waits until someone opens it
    // for writing, and the writer waits for a reader in the same way. With both on one thread
    // neither would get past its open.
    std::thread reader([&] {
        int fd = open(fifo, O_RDONLY);
        char buffer[4096];
        // read returns 0 once the last writer has closed the pipe, which ends the loop. So write
        // has to open the pipe and close it again, or the join below would wait for good.
        for (ssize_t n; fd >= 0 && (n = read(fd, buffer, sizeof buffer)) > 0;)
            got.append(buffer, static_cast<size_t>(n));
        if (fd >= 0) close(fd);
    });
    write();
    // Only the reader touches got until it is joined, so the string needs no lock and is complete
    // when it is returned.
    reader.join();
    return got;
}

TEST_F(FileSafetyTest, APipeOrADeviceGivenAsOutIsWrittenIntoAndStaysWhatItIs) {
    struct Case {
        std::vector<std::string> command;
        std::string begins;
    } cases[] = {
        {{"export", "cycles", "--ics", "out"}, "BEGIN:VCALENDAR"},
        {{"export", "cycles", "--csv", "out"}, "date,"},
        {{"graph", "cycles", "--svg", "out"}, "<?xml"},
        {{"chart", "cycles", "--svg", "out", "--all"}, "<?xml"},
    };
    ASSERT_EQ(mkfifo("out", 0600), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.command));
        Ran ran;
        // The command runs on this thread, inside write, so ran is filled in before the reader is
        // joined and can be checked right after.
        std::string got = ReadPipeWhile("out", [&] { ran = RunLunavue(c.command); });
        EXPECT_EQ(ran.code, 0) << ran.err;
        EXPECT_EQ(got.rfind(c.begins, 0), 0u) << got.substr(0, 80);
        struct stat status {};
        // lstat looks at the name itself. An output written to a new file and renamed over the
        // pipe would show here as a regular file, even though the command had succeeded.
        ASSERT_EQ(lstat("out", &status), 0);
        EXPECT_TRUE(S_ISFIFO(status.st_mode));
        EXPECT_EQ(status.st_mode & 07777, 0600u);
    }
    // A device of the machine's own kind, reached through a link, as /dev/null would be.
    if (geteuid() == 0) {
        // Making a device node takes root's rights. Linux gives /dev/null the numbers 1 and 3, so
        // this node swallows what is written, and no reader is needed.
        ASSERT_EQ(mknod("null", S_IFCHR | 0666, makedev(1, 3)), 0);
        fs::create_symlink("null", "null.ics");
        Ran ran = RunLunavue({"export", "cycles", "--ics", "null.ics"});
        EXPECT_EQ(ran.code, 0) << ran.err;
        struct stat status {};
        // The check is on the node and not on the link null.ics, since following the link and then
        // replacing its target would lose the device.
        ASSERT_EQ(lstat("null", &status), 0);
        EXPECT_TRUE(S_ISCHR(status.st_mode));
    }
}

TEST_F(FileSafetyTest, AFolderOrASocketGivenAsOutIsRefusedByName) {
    fs::create_directory("folder.ics");
    // bind makes the socket's entry in the folder; nothing has to listen on it for the name to be
    // there as a socket.
    int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, "socket.svg");
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // The third case has two things wrong, a source that is not there and a folder as its target.
    // The message names the source, so that is looked at first.
    struct Case {
        std::vector<std::string> command;
        std::string told;
    } cases[] = {
        {{"export", "cycles", "--ics", "folder.ics"},
         "lunavue export: folder.ics could not be written: it is a folder\n"},
        {{"graph", "cycles", "--svg", "socket.svg"},
         "lunavue graph: socket.svg could not be written: it is a socket\n"},
        {{"import", "nowhere.csv", "folder.ics"}, "lunavue import: nowhere.csv: no such file\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.command));
        Ran ran = RunLunavue(c.command);
        EXPECT_EQ(ran.code, 1);
        EXPECT_EQ(ran.err, c.told);
    }
    // Closing the socket does not remove its name, so socket.svg can still be checked below.
    close(listener);
    EXPECT_TRUE(fs::is_directory("folder.ics"));
    EXPECT_TRUE(fs::is_socket("socket.svg"));
}

// Root passes the permission checks of the system, and a rename asks for rights on the folder and
// not on the file. So the refusal has to come from the program looking at the file's mode, which
// is why the test expects the same answer for every user.
TEST_F(FileSafetyTest, ADataFileItsOwnerMayNotWriteIsLeftAloneAlsoByRoot) {
    const std::string before = FileBytes("cycles.DAT");
    struct Case {
        const char* name;
        bool hardLinked;
    } cases[] = {{"one name", false}, {"two hard links", true}};
    // The two rounds cover both ways to save: a file with one name can be replaced by a rename,
    // one with several has to be written in place to keep them together. The second round adds its
    // link to the file the first one left.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.hardLinked) fs::create_hard_link("cycles.DAT", "other.DAT");
        // The mode belongs to the file and not to its name, so other.DAT becomes read-only along
        // with it.
        fs::permissions("cycles.DAT", fs::perms(0444));
        Ran add = RunLunavue({"add", "cycles", "--date", "2026-12-22", "--temp", "36.99"});
        EXPECT_EQ(add.code, 1);
        EXPECT_EQ(add.err,
                  "lunavue add: the records could not be saved in cycles.DAT: it is read-only (its owner may "
                  "not write it); the file is as it was\n");
        Ran import = RunLunavue({"import", FIXTURES_DIR "/drip_export.csv", "cycles", "--force"});
        EXPECT_EQ(import.code, 1);
        EXPECT_NE(import.err.find("it is read-only"), std::string::npos) << import.err;
        // Reading is still allowed, so the load succeeds and it is the save alone that is refused,
        // with ReadOnly as its reason.
        ASSERT_EQ(LoadRecordsFile("cycles").outcome, LoadStatus::Loaded);
        SaveResult saved = SaveRecordsFile("cycles");
        EXPECT_FALSE(saved.saved);
        EXPECT_EQ(saved.problem, SaveProblem::ReadOnly);
        EXPECT_EQ(FileBytes("cycles.DAT"), before);
        EXPECT_EQ(fs::status("cycles.DAT").permissions(), fs::perms(0444));
        // A rename over cycles.DAT would split the pair and bring the count from 2 to 1, even if
        // the bytes were the same.
        EXPECT_EQ(fs::hard_link_count("cycles.DAT"), c.hardLinked ? 2u : 1u);
        fs::permissions("cycles.DAT", fs::perms(0600));
    }
}

TEST_F(FileSafetyTest, ASaveByRootKeepsTheFilesOwnerAndGroup) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
    // A file that root makes anew belongs to root, so a save by rename has to hand the new file to
    // the earlier owner and group; otherwise the user would lose access to her own records.
    ASSERT_EQ(chown("cycles.DAT", 65534, 65534), 0);
    ASSERT_EQ(RunLunavue({"add", "cycles", "--date", "2026-12-20", "--type", "4"}).code, 0);
    struct stat status {};
    ASSERT_EQ(stat("cycles.DAT", &status), 0);
    EXPECT_EQ(status.st_uid, 65534u);
    EXPECT_EQ(status.st_gid, 65534u);
    // The bytes must differ from the sample, or the owner would have been kept only because
    // nothing was saved.
    EXPECT_NE(FileBytes("cycles.DAT"), FileBytes(SAMPLES_DIR "/SAMPLE.DAT"));
}

// ---------------------------------------------------------------------------------------
// A file's extended attributes and ACL, and folders and files this user may not use.

constexpr uid_t Nobody = 65534;

// Gives what a test made to the user its checks run as: nobody, where the test runs as
// root; the test's own user already otherwise.
void GiveAway(const char* path) {
    // The ASSERT below leaves this function alone and not the test that called it; the failure is
    // recorded all the same.
    if (geteuid() == 0) {
        ASSERT_EQ(chown(path, Nobody, Nobody), 0) << path;
    }
}

// What body tells, told from a child process that runs as nobody where the test runs as
// root (root passes every permission check), as this user otherwise. The child's own
// failures would not reach the test: it tells what it saw, and the test judges that.
std::string AsUnprivileged(const std::function<std::string()>& body) {
    int ends[2];
    if (pipe(ends) != 0) return "no pipe";
    // Output still in the buffers would be copied into the child by fork and could be written
    // twice.
    std::fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
        close(ends[0]);
        // The groups go first and the user last: once setuid has given up root, the process may no
        // longer change its groups. Where the test's user is not root there is nothing to give up,
        // and body runs as it is.
        const bool dropped =
            geteuid() != 0 || (setgroups(0, nullptr) == 0 && setgid(Nobody) == 0 && setuid(Nobody) == 0);
        const std::string told = dropped ? body() : "could not become nobody";
        // _exit leaves without running the test program's exit handlers or the destructors of
        // objects the child only has a copy of. Code 0 means that the whole text went into the
        // pipe.
        _exit(write(ends[1], told.data(), told.size()) == static_cast<ssize_t>(told.size()) ? 0 : 1);
    }
    // The parent's own writing end has to be closed, or the read below would never see the end of
    // the pipe.
    close(ends[1]);
    std::string told;
    char buffer[4096];
    // The pipe is emptied before waitpid: a child with more to tell than the pipe holds would wait
    // for a reader while the parent waited for it. After a failed fork the loop is skipped.
    for (ssize_t got; child > 0 && (got = read(ends[0], buffer, sizeof buffer)) > 0;)
        told.append(buffer, static_cast<size_t>(got));
    close(ends[0]);
    int status = 0;
    // A failed fork, an end by a signal and a code other than 0 all give the same prefix, which no
    // expected text has, so the caller's comparison fails and shows what was told so far.
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "the child did not finish: " + told;
    return told;
}

// A command's output and error together, as its user would see them, with its exit code.
std::string Shell(const std::string& command, int& code) {
    std::string shown;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) {
        code = -1;
        return "";
    }
    char buffer[4096];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) shown.append(buffer, got);
    // pclose gives the wait status, in which an exit code of 1 stands as 256. Callers compare it
    // with 0 alone, which means success either way.
    code = pclose(pipe);
    return shown;
}

// The ACL of path as getfacl reads it from the disk.
std::string AclOf(const std::string& path) {
    int code = 0;
    // getfacl also prints the file's owner and group in its heading, so comparing two of these
    // texts covers them as well as the entries.
    std::string acl = Shell("getfacl " + path, code);
    EXPECT_EQ(code, 0) << acl;
    return acl;
}

// setfacl with these arguments on path, as the user would change its ACL.
void SetAcl(const std::string& arguments, const std::string& path) {
    int code = 0;
    std::string said = Shell("setfacl " + arguments + " " + path, code);
    // ASSERT only leaves this function, so callers wrap the call in ASSERT_NO_FATAL_FAILURE to
    // stop as well.
    ASSERT_EQ(code, 0) << said;
}

// The value of the extended attribute name, or "(none)".
std::string AttributeOf(const std::string& path, const char* name) {
    char value[256];
    // The length comes from getxattr, so a value with a zero byte inside is kept whole. A value
    // longer than 256 bytes is an error like a missing one and gives "(none)" too.
    ssize_t size = getxattr(path.c_str(), name, value, sizeof value);
    return size < 0 ? "(none)" : std::string(value, static_cast<size_t>(size));
}

// The inode tells the two ways of saving apart: a rename brings in another file with another
// inode, a write in place keeps it.
struct Status {
    ino_t inode = 0;
    mode_t mode = 0;
};
Status StatusOf(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
    // The mask drops the bits for the kind of file and keeps the permissions with the set-id and
    // sticky bits.
    return {status.st_ino, status.st_mode & 07777};
}

TEST_F(FileSafetyTest, ASaveByRenameKeepsTheFilesExtendedAttributesAndItsACL) {
    // A trial on the file in the scratch folder: some file systems take no user attributes, and
    // there the cases could not be set up.
    if (setxattr("cycles.DAT", "user.lunavue.test", "x", 1, 0) != 0)
        GTEST_SKIP() << "the file system of the scratch folder keeps no user attributes: " << std::strerror(errno);
    struct Case {
        const char* name;
        mode_t mode;
        std::string folderAcl;  // a default ACL for the folder's new files, before the file is written
        std::string fileAcl;    // setfacl's arguments for the file
        const char* attribute;  // and an attribute of the file's own
        bool rootOnly;
    } cases[] = {
        {"a user attribute", 0600, "", "", "user.lunavue.note", false},
        {"an ACL that keeps a group out and lets a user read", 0640, "", "-m g:65534:---,u:65534:r", nullptr, false},
        {"an ACL whose mask holds back a user's write", 0640, "", "-n -m u:65534:rw,m::r", "user.lunavue.note", false},
        // The new file starts with the folder's default ACL, which gives more than hers.
        {"no ACL, where the folder gives its new files one", 0640, "-d -m g:65534:rw", "-b", nullptr, false},
        {"a trusted attribute, which root alone sees", 0600, "", "", "trusted.lunavue.note", true},
    };
    fs::remove("cycles.DAT");
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.rootOnly && geteuid() != 0) continue;
        // Each case gets a folder of its own, so that a default ACL set for one does not reach the
        // files of the next.
        const std::string folder = "case" + std::to_string(++number);
        const std::string file = folder + "/cycles.DAT";
        fs::create_directory(folder);
        // A default ACL is handed to a file only when it is made, so it has to be on the folder
        // before the file is written.
        if (!c.folderAcl.empty()) {
            ASSERT_NO_FATAL_FAILURE(SetAcl(c.folderAcl, folder));
        }
        WriteFileBytes(file, FileBytes(SAMPLES_DIR "/SAMPLE.DAT"));
        // chmod comes before the file's ACL: on a file that has one, it would change the ACL's
        // mask through the group bits.
        ASSERT_EQ(chmod(file.c_str(), c.mode), 0);
        if (!c.fileAcl.empty()) {
            ASSERT_NO_FATAL_FAILURE(SetAcl(c.fileAcl, file));
        }
        if (c.attribute != nullptr) {
            // The value is 8 bytes with a zero in the middle: four of "hers", the zero and three
            // of "too". A copy that treated it as a C string would stop after four.
            ASSERT_EQ(setxattr(file.c_str(), c.attribute, "hers\0too", 8, 0), 0);
        }
        // Taken after the mode, the ACL and the attribute are all in place, so this is the state
        // the save has to carry over.
        const std::string acl = AclOf(file);
        const Status before = StatusOf(file);

        Ran ran = RunLunavue({"add", folder + "/cycles", "--date", "2026-12-20", "--type", "4"});
        ASSERT_EQ(ran.code, 0) << ran.err;

        EXPECT_NE(FileBytes(file), FileBytes(SAMPLES_DIR "/SAMPLE.DAT"));
        const Status after = StatusOf(file);
        // The other checks would hold trivially for a write in place, which keeps attributes by
        // itself. A new inode shows that they were copied to a new file.
        EXPECT_NE(after.inode, before.inode) << "not saved by a rename";
        EXPECT_EQ(after.mode, before.mode);
        EXPECT_EQ(AclOf(file), acl);
        if (c.attribute != nullptr) {
            EXPECT_EQ(AttributeOf(file, c.attribute), std::string("hers\0too", 8));
        }
    }
}

TEST_F(FileSafetyTest, AnAttributeThisUserMayNotSetKeepsTheFileWhereItStands) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can give a file an attribute its owner may not set";
    // The user nobody has to pass through the scratch folder to reach hers, so others are given
    // the right to enter it.
    fs::permissions(".", fs::perms(0755));
    fs::create_directory("hers");
    WriteFileBytes("hers/cycles.DAT", FileBytes(SAMPLES_DIR "/SAMPLE.DAT"));
    GiveAway("hers");
    GiveAway("hers/cycles.DAT");
    // A security attribute may be set by root and not by nobody. A new file made by nobody could
    // not carry it, so a save by rename would lose the label.
    if (setxattr("hers/cycles.DAT", "security.lunavue", "label", 5, 0) != 0)
        GTEST_SKIP() << "the file system of the scratch folder keeps no security attributes: " << std::strerror(errno);
    ASSERT_EQ(setxattr("hers/cycles.DAT", "user.lunavue.note", "hers", 4, 0), 0);
    const Status before = StatusOf("hers/cycles.DAT");

    std::string told = AsUnprivileged([] {
        Ran ran = RunLunavue({"add", "hers/cycles", "--date", "2026-12-20", "--type", "4"});
        // Code and messages are joined, so "0" means success and also that nothing was printed as
        // an error.
        return std::to_string(ran.code) + ran.err;
    });
    EXPECT_EQ(told, "0");

    EXPECT_NE(FileBytes("hers/cycles.DAT"), FileBytes(SAMPLES_DIR "/SAMPLE.DAT"));
    // The same inode shows the write in place, chosen although the folder is hers and a rename
    // would have been allowed.
    EXPECT_EQ(StatusOf("hers/cycles.DAT").inode, before.inode);
    EXPECT_EQ(AttributeOf("hers/cycles.DAT", "security.lunavue"), "label");
    EXPECT_EQ(AttributeOf("hers/cycles.DAT", "user.lunavue.note"), "hers");
    for (const auto& entry : fs::directory_iterator("hers"))
        if (!IsHistoryName(entry.path().c_str())) {
            EXPECT_EQ(entry.path().filename().string().find(".lunavue-"), std::string::npos) << entry.path();
        }
}

TEST_F(FileSafetyTest, AFolderThatMayNotBeReadIsNeverChangedUnlocked) {
    fs::permissions(".", fs::perms(0755));
    // shut comes before shut/inner, which is made inside it, and both are given away before shut
    // is closed below.
    for (const char* folder : {"hers", "shut", "shut/inner"}) {
        fs::create_directory(folder);
        GiveAway(folder);
    }
    WriteFileBytes("hers/cycles.DAT", FileBytes(SAMPLES_DIR "/SAMPLE.DAT"));
    GiveAway("hers/cycles.DAT");
    fs::permissions("hers", fs::perms(0333));  // she may write and enter it, not read it
    fs::permissions("shut", fs::perms::none);

    const std::string told = AsUnprivileged([] {
        std::string seen;
        // A folder there and unreadable, one not there, one out of reach, one to lock.
        for (const char* path : {"hers/cycles.DAT", "nowhere/cycles.DAT", "shut/inner/cycles.DAT", "cycles.DAT"}) {
            FolderLock lock;
            // Take gives 0 or an error number, and 0 alone does not mean a lock: for a folder that
            // is not there or out of reach it returns 0 and Held stays false. The expected text
            // below fixes both answers for each path.
            const int error = lock.Take(path);
            seen += std::string(path) + ": " + (error == 0 ? "0" : std::strerror(error)) +
                    (lock.Held() ? ", held\n" : ", not held\n");
        }
        Ran add = RunLunavue({"add", "hers/cycles", "--date", "2026-12-22", "--temp", "36.99"});
        seen += std::to_string(add.code) + " " + add.err;
        // Opening a file by its name needs the right to enter the folder, not to read it, so the
        // load works and the save is the step that is refused.
        if (LoadRecordsFile("hers/cycles.DAT").outcome != LoadStatus::Loaded) return seen + "not loaded\n";
        SaveResult saved = SaveRecordsFile("hers/cycles.DAT");
        // The comparison is printed as a number, so the leading 1 in the last expected line means
        // that the problem was Unlockable.
        seen += std::to_string(saved.problem == SaveProblem::Unlockable) + " " + SaveProblemText(saved) + "\n";
        return seen;
    });
    EXPECT_EQ(told,
              "hers/cycles.DAT: Permission denied, not held\n"
              "nowhere/cycles.DAT: 0, not held\n"
              "shut/inner/cycles.DAT: 0, not held\n"
              "cycles.DAT: 0, held\n"
              "1 lunavue add: hers/cycles: its folder cannot be locked (it may not be read): give yourself read "
              "permission on it; nothing was changed\n"
              "1 its folder cannot be locked (it may not be read): give yourself read permission on it\n");

    // Reading is allowed again so that the folder can be listed below, also where the test does
    // not run as root.
    fs::permissions("hers", fs::perms(0755));
    EXPECT_EQ(FileBytes("hers/cycles.DAT"), FileBytes(SAMPLES_DIR "/SAMPLE.DAT"));
    // cycles.DAT has to be the only entry, so the refused commands left no history and no
    // temporary file either.
    for (const auto& entry : fs::directory_iterator("hers")) EXPECT_EQ(entry.path().filename().string(), "cycles.DAT");
}

TEST_F(FileSafetyTest, AFileItsOwnerMayWriteAndThisUserMayNotIsToldSo) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can make a file that belongs to another user";
    fs::permissions(".", fs::perms(0755));
    fs::create_directory("shared");
    // With all rights on the folder the system would let nobody rename a new file over root's. The
    // refusal therefore has to come from a look at the file's own permissions.
    fs::permissions("shared", fs::perms::all);  // anyone may make files here, not write root's
    WriteFileBytes("shared/cycles.DAT", FileBytes(SAMPLES_DIR "/SAMPLE.DAT"));
    fs::permissions("shared/cycles.DAT", fs::perms(0644));

    const std::string told = AsUnprivileged([] {
        Ran add = RunLunavue({"add", "shared/cycles", "--date", "2026-12-22", "--temp", "36.99"});
        std::string seen = std::to_string(add.code) + " " + add.err;
        if (LoadRecordsFile("shared/cycles.DAT").outcome != LoadStatus::Loaded) return seen + "not loaded\n";
        SaveResult saved = SaveRecordsFile("shared/cycles.DAT");
        // The last line is 1 when the save from the functions gives NotPermitted, which differs
        // from ReadOnly in that the owner herself may write the file.
        return seen + std::to_string(saved.problem == SaveProblem::NotPermitted) + "\n";
    });
    EXPECT_EQ(told,
              "1 lunavue add: the records could not be saved in shared/cycles.DAT: it may not be written by you (it "
              "belongs to root); the file is as it was\n"
              "1\n");
    EXPECT_EQ(FileBytes("shared/cycles.DAT"), FileBytes(SAMPLES_DIR "/SAMPLE.DAT"));
}

TEST_F(FileSafetyTest, AChangeIsNotSavedOverWhatAnotherProgramWroteSinceTheLoad) {
    struct Case {
        const char* name;
        std::function<void()> meanwhile;
    } cases[] = {
        {"other bytes", [] { WriteFileBytes("cycles.DAT", FileBytes("cycles.DAT") + "\r\n"); }},
        {"another file renamed over it",
         [] {
             // The bytes are the same and only the file is another one, so a comparison of
             // contents alone would miss this change.
             WriteFileBytes("new.DAT", FileBytes("cycles.DAT"));
             fs::rename("new.DAT", "cycles.DAT");
         }},
        {"removed", [] { fs::remove("cycles.DAT"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round starts from the sample again, since the one before it left the file changed,
        // replaced or removed.
        WriteFileBytes("cycles.DAT", FileBytes(SAMPLES_DIR "/SAMPLE.DAT"));
        ASSERT_EQ(LoadRecordsFile("cycles").outcome, LoadStatus::Loaded);
        c.meanwhile();
        const bool there = fs::exists("cycles.DAT");
        // What the other program left is read before the save, so the check below is against its
        // bytes and not against those that were loaded.
        const std::string written = there ? FileBytes("cycles.DAT") : "";
        SaveResult saved = SaveRecordsFile("cycles.DAT", SaveMode::ReplaceAsLoaded);
        EXPECT_FALSE(saved.saved);
        EXPECT_EQ(saved.problem, SaveProblem::ChangedMeanwhile);
        // For the removed file this means that the save does not make it anew: gone since the load
        // counts as a change too.
        EXPECT_EQ(fs::exists("cycles.DAT"), there);
        if (there) {
            EXPECT_EQ(FileBytes("cycles.DAT"), written);
        }
    }
    // Unchanged, it is replaced.
    ASSERT_EQ(LoadRecordsFile("cycles").outcome, LoadStatus::NotFound);
    // The same load and save with nothing in between, which shows that the refusals above come
    // from the change and not from the mode of saving.
    WriteFileBytes("cycles.DAT", FileBytes(SAMPLES_DIR "/SAMPLE.DAT"));
    ASSERT_EQ(LoadRecordsFile("cycles").outcome, LoadStatus::Loaded);
    EXPECT_TRUE(SaveRecordsFile("cycles.DAT", SaveMode::ReplaceAsLoaded).saved);
}

TEST_F(FileSafetyTest, AnImportWithoutRecordsNeverReplacesAFile) {
    const std::string before = FileBytes("cycles.DAT");
    // The 24 months end with the month of the store's day, December 2026, and so begin in January
    // 2025. Both rows of the second case lie in March 2027 and are counted as outside; the rows of
    // 2019 in the third are not.
    struct Case {
        const char* name;
        std::string csv;
        std::string told;
    } cases[] = {
        {"a header alone", "date,temperature.value\r\n",
         "lunavue import: in.csv: it has no rows of days, so there are no records to write; nothing was written.\n"},
        {"every row after the 24 months", "date,bleeding.value\r\n2027-03-01,2\r\n2027-03-29,2\r\n",
         "lunavue import: in.csv: none of its 2 rows gave a record to keep (2 outside January 2025 to December 2026); "
         "nothing was written.\n"},
        {"rows before the 24 months with nothing to keep",
         "date,bleeding.value,bleeding.exclude\r\n2019-03-01,2,true\r\n2019-03-29,,\r\n",
         "lunavue import: in.csv: none of its 2 rows gave a record to keep; nothing was written.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileBytes("in.csv", c.csv);
        // --force allows an existing file to be replaced, but not by nothing: cycles.DAT has to
        // keep its bytes.
        Ran ran = RunLunavue({"import", "in.csv", "cycles", "--force"});
        EXPECT_EQ(ran.code, 1);
        EXPECT_EQ(ran.err, c.told);
        EXPECT_EQ(FileBytes("cycles.DAT"), before);
        EXPECT_FALSE(fs::exists("new.DAT"));
        // The same import to a name that is not taken yet: it fails as well and must not leave an
        // empty data file behind.
        EXPECT_EQ(RunLunavue({"import", "in.csv", "new"}).code, 1);
        EXPECT_FALSE(fs::exists("new.DAT"));
    }
}

TEST_F(FileSafetyTest, CommandsTellWhyAFileCouldNotBeRead) {
    fs::create_directory("folder.dat");
    // A pipe without a writer would keep a plain open for reading waiting, so a command has to see
    // what it is before it reads.
    ASSERT_EQ(mkfifo("pipe.dat", 0600), 0);
    WriteFileBytes("locked.dat", "x");
    fs::permissions("locked.dat", fs::perms::none);
    struct Case {
        std::vector<std::string> command;
        std::string told;
        // True unless a case says otherwise; only locked.dat depends on the permissions and is
        // left out for root.
        bool asRoot = true;  // root reads a file without permissions
    } cases[] = {
        {{"report", "missing"},
         "lunavue report: missing: no such file (looked for missing.dat and missing.DAT, in any case)\n"},
        {{"report", "missing.txt"},
         "lunavue report: missing.txt: no such file (looked for missing.txt, in any case)\n"},
        // A name with a folder gets the extension by its own name alone.
        {{"report", "./missing"},
         "lunavue report: ./missing: no such file (looked for ./missing.dat and ./missing.DAT, in any case)\n"},
        {{"report", "folder.dat/../missing"},
         "lunavue report: folder.dat/../missing: no such file (looked for folder.dat/../missing.dat and "
         "folder.dat/../missing.DAT, in any case)\n"},
        {{"report", "nowhere/missing"},
         "lunavue report: nowhere/missing: no such file (looked for nowhere/missing.dat and nowhere/missing.DAT, in "
         "any "
         "case)\n"},
        {{"report", "folder"}, "lunavue report: folder.dat is a folder\n"},
        {{"report", "pipe"}, "lunavue report: pipe.dat is not a regular file\n"},
        {{"report", "locked"}, "lunavue report: locked.dat cannot be read: permission denied\n", false},
        {{"import", "folder.dat", "new"}, "lunavue import: folder.dat is a folder\n"},
        {{"import", "pipe.dat", "new"}, "lunavue import: pipe.dat is not a regular file\n"},
    };
    for (const Case& c : cases) {
        if (!c.asRoot && geteuid() == 0) continue;
        SCOPED_TRACE(::testing::PrintToString(c.command));
        Ran ran = RunLunavue(c.command);
        EXPECT_EQ(ran.code, 1);
        EXPECT_EQ(ran.err, c.told);
    }
}

TEST_F(FileSafetyTest, ControlCharactersFromOutsideNeverReachTheTerminalRaw) {
    // Names on the command line, echoed in messages.
    Ran report = RunLunavue({"report", "x\x1b]2;PWNED\a"});
    EXPECT_EQ(report.err,
              "lunavue report: x\\x1b]2;PWNED\\x07: no such file (looked for x\\x1b]2;PWNED\\x07.dat and "
              "x\\x1b]2;PWNED\\x07.DAT, in any case)\n");
    // The text is split because a hex escape takes every hex digit after it: written in one piece,
    // the 31 would become part of \x9b.
    Ran add = RunLunavue({"add",
                          "c\x9b"
                          "31m",
                          "--start"});
    // Both halves are needed: the raw byte must be gone, and its escaped form must be there, so
    // that the name is shown and not just dropped.
    EXPECT_EQ(add.err.find('\x9b'), std::string::npos) << add.err;
    EXPECT_NE(add.err.find("c\\x9b31m"), std::string::npos) << add.err;
    // C1 controls in a CSV refuse it as C0 ones do, as bytes and as characters.
    struct Case {
        // The byte 9B and the character U+009B, which UTF-8 writes as C2 9B, are reported alike as
        // 0x9B. The third note also holds a BEL, but the message names the control that comes
        // first.
        const char* name;
        std::string note;
        const char* byte;
    } cases[] = {
        {"CSI as a byte",
         "Lunavue day type 1: A\x9b"
         "2J",
         "0x9B"},
        {"CSI as a character",
         "Lunavue day type 1: A\xc2\x9b"
         "2J",
         "0x9B"},
        {"OSC as a character",
         "Lunavue name of day type 2: \xc2\x9d"
         "0;x\x07",
         "0x9D"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileBytes("c1.csv", "date,note.value\r\n2026-12-01,\"" + c.note + "\"\r\n");
        Ran ran = RunLunavue({"import", "c1.csv", "c1"});
        EXPECT_EQ(ran.code, 1);
        EXPECT_EQ(ran.err, std::string("lunavue import: c1.csv line 2: a control character (") + c.byte +
                               "): this is not a CSV text; nothing was written.\n");
        EXPECT_FALSE(fs::exists("c1.DAT"));
    }
}

TEST(TextControls, AreShownEscapedAndTheRestAsItIs) {
    struct Case {
        const char* name;
        std::string text;
        bool utf8;
        std::string shown;
    } cases[] = {
        {"plain",
         "cycles 36.5 \xc2\xb0"
         "C",
         true,
         "cycles 36.5 \xc2\xb0"
         "C"},
        {"C0 and DEL", "a\x1b[2Jb\x7f\n", true, "a\\x1b[2Jb\\x7f\\x0a"},
        {"C1 as a byte",
         "a\x9b"
         "2J",
         true, "a\\x9b2J"},
        {"C1 as a character",
         "a\xc2\x9b"
         "2J\xc2\x85",
         true, "a\\u009b2J\\u0085"},
        {"a letter whose UTF-8 holds 0x9B, in UTF-8", "\xc5\x9b", true, "\xc5\x9b"},
        {"the same letter where 0x9B is CSI", "\xc5\x9b", false, "\xc5\\x9b"},
        {"Latin-1 letters", "caf\xe9", false, "caf\xe9"},
        {"a cut character", "a\xc2", true, "a\xc2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EscapeControls(c.text, c.utf8), c.shown);
    }
    // The third argument lets line feeds through for texts of several lines, while the carriage
    // return before the last one is still escaped.
    EXPECT_EQ(EscapeControls("two\nlines\r\n", true, true), "two\nlines\\x0d\n");
    // In a text laid out in columns each control is one '?', a raw C1 byte included.
    EXPECT_EQ(MaskControls("a\x9b"
                           "2J\xc2\x85\x1b]\xc3\xa9",
                           true),
              "a?2J??]\xc3\xa9");
    // Without UTF-8 the second byte is a control by itself and becomes the '?', while C5 stays.
    EXPECT_EQ(MaskControls("\xc5\x9b", false), "\xc5?");
    // The result is a position in bytes: "ok " takes 3, the letter 2 and " then " 6, so the
    // control starts at 11. The 9B inside the letter is passed over.
    EXPECT_EQ(FirstC1Control("ok \xc5\x9b then \xc2\x90"), 11u);
    EXPECT_EQ(FirstC1Control("ok \xc5\x9b"), std::string_view::npos);
}
}  // namespace
