#include "records/record_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/store.h"
#include "records/record_text.h"

namespace {
constexpr std::string_view SaveExtension = ".DAT";
constexpr std::string_view LoadExtension = ".dat";
constexpr size_t LongestNameShown = 60;

bool HasFullStop(std::string_view name) { return name.find('.') != std::string_view::npos; }

// The name as typed, with the extension added when it has no full stop anywhere.
bool MakePath(std::string_view name, std::string_view extension, char (&path)[PathCapacity]) {
    bool add = !HasFullStop(name);
    size_t length = name.size() + (add ? extension.size() : 0);
    if (length >= static_cast<size_t>(PathCapacity)) return false;
    std::memcpy(path, name.data(), name.size());
    if (add) std::memcpy(path + name.size(), extension.data(), extension.size());
    path[length] = '\0';
    return true;
}

// A file-size limit would otherwise end the program in the middle of a save; ignored,
// it becomes a failed write that is reported like a full disk.
class FileSizeSignalIgnored {
public:
    FileSizeSignalIgnored() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGXFSZ, &ignore, &saved_);
    }
    ~FileSizeSignalIgnored() { sigaction(SIGXFSZ, &saved_, nullptr); }
    FileSizeSignalIgnored(const FileSizeSignalIgnored&) = delete;
    FileSizeSignalIgnored& operator=(const FileSizeSignalIgnored&) = delete;

private:
    struct sigaction saved_ {};
};

// The replacement keeps the permissions of the file it replaces. Records are health
// data: a new file is for its owner's eyes only.
mode_t ModeForFile(const char* path) {
    struct stat old {};
    if (stat(path, &old) == 0) return old.st_mode & 07777;
    return 0600;
}

// The folder part of a path: "." when it has none, "/" for a file at the root.
void FolderOf(const char* path, char (&folder)[PathCapacity]) {
    const char* slash = std::strrchr(path, '/');
    if (slash == nullptr) {
        std::strcpy(folder, ".");
        return;
    }
    size_t length = slash == path ? 1 : static_cast<size_t>(slash - path);
    std::memcpy(folder, path, length);
    folder[length] = '\0';
}

// Makes the rename itself durable. The new file is in place whatever this says, so a
// failure here has nothing left to undo.
void SyncFolderOf(const char* path) {
    char folder[PathCapacity];
    FolderOf(path, folder);
    int fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

// Writes all of text to the file; false with errno set when a write fails.
bool WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        ssize_t written = write(fd, text.data(), text.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            if (written == 0) errno = EIO;
            return false;
        }
        text.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

// The bytes of a file as this session knew them, reduced to their length and a 64-bit
// FNV-1a hash: enough to tell another program's change from our own last load or save,
// also one made within the same tick of the file system's clock.
struct Fingerprint {
    std::uint64_t size = 0;
    std::uint64_t hash = 14695981039346656037ull;
    bool complete = true;  // false: the file was too large, or could not be read to its end

    void Add(const char* bytes, size_t count) {
        for (size_t i = 0; i < count; ++i) {
            hash ^= static_cast<unsigned char>(bytes[i]);
            hash *= 1099511628211ull;
        }
        size += count;
    }
    bool operator==(const Fingerprint& other) const {
        return complete && other.complete && size == other.size && hash == other.hash;
    }
};

// Past this a file is not read to its end only to be fingerprinted; it then counts as
// changed, which asks a question too many rather than one too few.
constexpr std::uint64_t LongestFingerprinted = 64u << 20;

class FileSource : public ByteSource {
public:
    explicit FileSource(int fd) : fd_(fd) {}
    long Read(char* into, size_t size) override {
        ssize_t got;
        do {
            got = read(fd_, into, size);
        } while (got < 0 && errno == EINTR);
        if (got > 0) print_.Add(into, static_cast<size_t>(got));
        if (got < 0) print_.complete = false;
        return static_cast<long>(got);
    }
    // Reads on to the end, so that the fingerprint covers the whole file however much
    // of it the reader wanted.
    const Fingerprint& Finish() {
        char rest[4096];
        while (print_.complete && print_.size <= LongestFingerprinted && Read(rest, sizeof rest) > 0) {
        }
        if (print_.size > LongestFingerprinted) print_.complete = false;
        return print_;
    }

private:
    int fd_;
    Fingerprint print_;
};

// Opens a regular file for reading; -1 for anything else (a folder, a device, a pipe
// would only hang or fail later).
int OpenRegularFile(const char* path) {
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return -1;
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        errno = ENOENT;
        return -1;
    }
    return fd;
}

// Where upper and lower case differ, the name is looked up in its folder regardless of
// case, the way it would have been found where they do not.
int OpenIgnoringCase(const char* path, char (&found)[PathCapacity]) {
    char folder[PathCapacity];
    const char* slash = std::strrchr(path, '/');
    const char* leaf = slash == nullptr ? path : slash + 1;
    if (*leaf == '\0') return -1;
    FolderOf(path, folder);
    DIR* entries = opendir(folder);
    if (entries == nullptr) return -1;
    char match[NAME_MAX + 1] = "";
    while (const dirent* entry = readdir(entries)) {
        // Of several spellings, the same one every time.
        if (strcasecmp(entry->d_name, leaf) == 0 && (match[0] == '\0' || std::strcmp(entry->d_name, match) < 0))
            std::snprintf(match, sizeof match, "%s", entry->d_name);
    }
    closedir(entries);
    if (match[0] == '\0') return -1;
    int length = slash == nullptr ? std::snprintf(found, sizeof found, "%s", match)
                                  : std::snprintf(found, sizeof found, "%s/%s", folder, match);
    if (length < 0 || length >= PathCapacity) return -1;
    return OpenRegularFile(found);
}

// Opens the file a load of this name reads; opened tells which path that was.
int OpenDataFile(std::string_view name, char (&opened)[PathCapacity]) {
    char path[PathCapacity];
    if (!MakePath(name, LoadExtension, path)) return -1;
    std::strcpy(opened, path);
    int fd = OpenRegularFile(path);
    if (fd >= 0) return fd;
    if (!HasFullStop(name)) {
        if (MakePath(name, SaveExtension, opened) && (fd = OpenRegularFile(opened)) >= 0) return fd;
    }
    return OpenIgnoringCase(path, opened);
}

// Follows a chain of symbolic links from path to the name it ends at, which need not
// exist: a save writes the file a link leads to and leaves the link alone. Returns 0, or
// the errno that stops the save (a loop, a link too long to follow).
int FollowLinks(const char* path, char (&target)[PathCapacity]) {
    std::snprintf(target, sizeof target, "%s", path);
    for (int hops = 0; hops < 40; ++hops) {
        struct stat status {};
        // Anything but a link, or no file at all, ends the chain; a save meets whatever
        // else stands in the way itself.
        if (lstat(target, &status) != 0 || !S_ISLNK(status.st_mode)) return 0;
        char link[PathCapacity];
        ssize_t length = readlink(target, link, sizeof link);
        if (length < 0) return errno;
        if (length >= static_cast<ssize_t>(sizeof link)) return ENAMETOOLONG;
        link[length] = '\0';
        if (link[0] == '/' || std::strchr(target, '/') == nullptr) {
            std::memcpy(target, link, static_cast<size_t>(length) + 1);
            continue;
        }
        // A relative link leads from the folder that holds it.
        char folder[PathCapacity];
        FolderOf(target, folder);
        const char* between = std::strcmp(folder, "/") == 0 ? "" : "/";
        int joined = std::snprintf(target, sizeof target, "%s%s%s", folder, between, link);
        if (joined < 0 || joined >= PathCapacity) return ENAMETOOLONG;
    }
    return ELOOP;
}

const char* LeafOf(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash == nullptr ? path : slash + 1;
}

// ---------------------------------------------------------------------------------------
// Temporary files an earlier save left behind: it was killed, or the machine stopped,
// between creating its temporary file and renaming it.

bool IsTemporaryCharacter(char ch) {
    // The characters mkstemp puts in place of its six X.
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9');
}

// NAME.XXXXXX for the file NAME, exactly: six characters of mkstemp's, nothing behind.
bool IsTemporaryName(const char* entry, const char* leaf) {
    size_t leafLength = std::strlen(leaf);
    if (std::strncmp(entry, leaf, leafLength) != 0 || entry[leafLength] != '.') return false;
    const char* random = entry + leafLength + 1;
    for (int i = 0; i < 6; ++i)
        if (!IsTemporaryCharacter(random[i])) return false;
    return random[6] == '\0';
}

// True when any process holds the file open, but for the descriptor ourFd this check
// opened. Processes whose open files this user may not see are not known to hold it:
// for them the lock has to tell.
bool OpenAnywhere(dev_t device, ino_t inode, int ourFd) {
    DIR* processes = opendir("/proc");
    if (processes == nullptr) return false;
    const pid_t self = getpid();
    bool open = false;
    while (!open) {
        const dirent* process = readdir(processes);
        if (process == nullptr) break;
        char* end = nullptr;
        long pid = std::strtol(process->d_name, &end, 10);
        if (end == process->d_name || *end != '\0') continue;
        char folder[64];
        std::snprintf(folder, sizeof folder, "/proc/%ld/fd", pid);
        DIR* files = opendir(folder);
        if (files == nullptr) continue;
        int filesFd = dirfd(files);
        while (const dirent* file = readdir(files)) {
            if (file->d_name[0] == '.') continue;
            if (pid == self && std::atoi(file->d_name) == ourFd) continue;
            struct stat status {};
            if (fstatat(filesFd, file->d_name, &status, 0) == 0 && status.st_dev == device && status.st_ino == inode) {
                open = true;
                break;
            }
        }
        closedir(files);
    }
    closedir(processes);
    return open;
}

bool OlderThanAMinute(const timespec& modified, const timespec& now) {
    return now.tv_sec - modified.tv_sec > 60 || (now.tv_sec - modified.tv_sec == 60 && now.tv_nsec > modified.tv_nsec);
}

// Removes the temporary files of earlier saves of target: regular files of ours in its
// folder, named as our saves name them, untouched for a minute (now comes from the file
// system's own clock, the one that dated them), not locked by a save under way and not
// open in any process. Anything else is left alone.
void RemoveStaleTemporaries(const char* target, const char* ours, const timespec& now) {
    char folder[PathCapacity];
    FolderOf(target, folder);
    const char* leaf = LeafOf(target);
    const char* ourLeaf = LeafOf(ours);
    DIR* entries = opendir(folder);
    if (entries == nullptr) return;
    int folderFd = dirfd(entries);
    while (const dirent* entry = readdir(entries)) {
        if (!IsTemporaryName(entry->d_name, leaf) || std::strcmp(entry->d_name, ourLeaf) == 0) continue;
        struct stat status {};
        if (fstatat(folderFd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(status.st_mode) || status.st_uid != geteuid() || !OlderThanAMinute(status.st_mtim, now)) continue;
        int fd = openat(folderFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat opened {};
        bool same = fstat(fd, &opened) == 0 && opened.st_dev == status.st_dev && opened.st_ino == status.st_ino;
        if (same && flock(fd, LOCK_EX | LOCK_NB) == 0 && !OpenAnywhere(status.st_dev, status.st_ino, fd))
            unlinkat(folderFd, entry->d_name, 0);
        close(fd);
    }
    closedir(entries);
}

// ---------------------------------------------------------------------------------------
// What this session loaded and saved.

struct KnownFile {
    std::string key;
    Fingerprint print;
};
std::vector<KnownFile> knownFiles;

// The records as last loaded or saved, in the file's own text; what Q compares with.
// Compared rather than marked by the editors: a mark that one editor forgets is a lost
// record, and an edit undone again leaves nothing to lose.
std::string lastRecordsText;
bool recordsTextKnown = false;

void RememberRecords(std::string text) {
    lastRecordsText = std::move(text);
    recordsTextKnown = true;
}

// One name for a file however it was reached: its folder's real path and its own name
// (target has no link left to follow). Empty when the folder cannot be resolved.
std::string KeyOf(const char* target) {
    char folder[PathCapacity];
    FolderOf(target, folder);
    char* real = realpath(folder, nullptr);
    if (real == nullptr) return {};
    std::string key = real;
    std::free(real);
    if (key != "/") key += '/';
    return key + LeafOf(target);
}

void RememberFile(const char* target, const Fingerprint& print) {
    std::string key = KeyOf(target);
    if (key.empty()) return;
    for (KnownFile& known : knownFiles)
        if (known.key == key) {
            known.print = print;
            return;
        }
    knownFiles.push_back({std::move(key), print});
}

const KnownFile* FindKnownFile(const char* target) {
    std::string key = KeyOf(target);
    for (const KnownFile& known : knownFiles)
        if (!key.empty() && known.key == key) return &known;
    return nullptr;
}

Fingerprint FingerprintOf(std::string_view bytes) {
    Fingerprint print;
    print.Add(bytes.data(), bytes.size());
    return print;
}

// ---------------------------------------------------------------------------------------
// Writing in place, for a file with other hard links.

// Writes all of bytes from the start of the file and cuts it there.
bool OverwriteWith(int fd, std::string_view bytes) {
    off_t at = 0;
    while (static_cast<size_t>(at) < bytes.size()) {
        ssize_t written = pwrite(fd, bytes.data() + at, bytes.size() - static_cast<size_t>(at), at);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            if (written == 0) errno = EIO;
            return false;
        }
        at += written;
    }
    return ftruncate(fd, static_cast<off_t>(bytes.size())) == 0 && fsync(fd) == 0;
}

// Reads the whole file from its start; false when reading fails.
bool ReadWhole(int fd, std::string& bytes) {
    bytes.clear();
    char buffer[8192];
    off_t at = 0;
    for (;;) {
        ssize_t got = pread(fd, buffer, sizeof buffer, at);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) return true;
        bytes.append(buffer, static_cast<size_t>(got));
        at += got;
    }
}

// After the flush the cached pages may go, so that what is read back comes from the
// disk where the system allows it.
bool ReadsBackAs(int fd, std::string_view bytes) {
    (void)posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    std::string back;
    if (!ReadWhole(fd, back)) return false;
    if (back != bytes) {
        errno = EIO;
        return false;
    }
    return true;
}

// Every name of the file keeps showing it, so it is written where it stands; its old
// bytes wait in a copy beside it until the new ones are on the disk and read back.
// Returns 0 or the errno of the failure; the file holds its old bytes after a failure
// unless even writing them back failed, and then the copy stays.
int SaveInPlace(const char* target, std::string_view text, Fingerprint& saved) {
    int fd = open(target, O_RDWR | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return errno;
    std::string old;
    if (!ReadWhole(fd, old)) {
        int error = errno;
        close(fd);
        return error;
    }
    char copy[PathCapacity + 8];
    std::snprintf(copy, sizeof copy, "%s.XXXXXX~", target);
    int copyFd = mkostemps(copy, 1, O_CLOEXEC);
    if (copyFd < 0) {
        int error = errno;
        close(fd);
        return error;
    }
    struct stat made {};
    if (fstat(copyFd, &made) == 0) RemoveStaleTemporaries(target, copy, made.st_mtim);
    bool copied = WriteAll(copyFd, old) && fsync(copyFd) == 0;
    int error = errno;
    if (close(copyFd) != 0 && copied) {
        copied = false;
        error = errno;
    }
    if (!copied) {
        unlink(copy);
        close(fd);
        return error;
    }
    SyncFolderOf(copy);

    error = 0;
    if (!OverwriteWith(fd, text) || !ReadsBackAs(fd, text)) {
        error = errno;
        bool restored = OverwriteWith(fd, old) && ReadsBackAs(fd, old);
        if (!restored) {
            close(fd);
            return error;  // the copy holds the old bytes
        }
    }
    if (close(fd) != 0 && error == 0) error = errno;
    unlink(copy);
    SyncFolderOf(copy);
    if (error == 0) saved = FingerprintOf(text);
    return error;
}

SaveResult Failure(SaveResult result, int error) {
    result.saved = false;
    result.error = error;
    return result;
}

// The temporary file beside target, flushed and renamed over it (or linked, for a new
// file only). Returns 0 or the errno of the failure.
int SaveByRename(const char* target, std::string_view text, SaveMode mode) {
    char temporary[PathCapacity + 8];
    std::snprintf(temporary, sizeof temporary, "%s.XXXXXX", target);
    mode_t fileMode = ModeForFile(target);
    // Created for the owner only, and left so until it holds all the records.
    int fd = mkostemp(temporary, O_CLOEXEC);
    if (fd < 0) return errno;
    // Held until the rename, so that another save's clean-up never takes it for stale.
    (void)flock(fd, LOCK_EX | LOCK_NB);
    struct stat made {};
    if (fstat(fd, &made) == 0) RemoveStaleTemporaries(target, temporary, made.st_mtim);
    bool written = WriteAll(fd, text) && fsync(fd) == 0;
    int error = errno;
    if (written) {
        // link refuses to replace an existing file, where rename replaces it whole.
        bool placed = mode == SaveMode::NewFileOnly ? link(temporary, target) == 0 : rename(temporary, target) == 0;
        if (!placed) {
            written = false;
            error = errno;
        } else if (mode == SaveMode::NewFileOnly) {
            unlink(temporary);
        }
    }
    // A file system without permissions refuses this; its files keep the ones it gives.
    if (written) (void)fchmod(fd, fileMode);
    if (close(fd) != 0 && written) {
        // The file is in place but may be incomplete: report it like any failed write.
        written = false;
        error = errno;
    }
    if (!written) {
        unlink(temporary);
        return error;
    }
    SyncFolderOf(target);
    return 0;
}
}  // namespace

bool WriteRecords(int fd) { return WriteAll(fd, RecordsText()); }

SaveResult SaveRecordsFile(std::string_view name, SaveMode mode) {
    SaveResult result;
    if (!MakePath(name, SaveExtension, result.path)) {
        std::snprintf(result.path, sizeof result.path, "%.*s",
                      static_cast<int>(name.size() > LongestNameShown ? LongestNameShown : name.size()), name.data());
        return Failure(result, ENAMETOOLONG);
    }
    // Static: a path, too large for the stack of a small machine.
    static char target[PathCapacity];
    if (int error = FollowLinks(result.path, target); error != 0) return Failure(result, error);

    FileSizeSignalIgnored quietLimit;
    const std::string text = RecordsText();
    Fingerprint saved = FingerprintOf(text);
    struct stat status {};
    // A rename would give this name a new file and leave the other names on the old one.
    bool inPlace = mode == SaveMode::Replace && lstat(target, &status) == 0 && S_ISREG(status.st_mode) &&
                   status.st_nlink > 1;
    int error = inPlace ? SaveInPlace(target, text, saved) : SaveByRename(target, text, mode);
    if (error != 0) return Failure(result, error);
    RememberFile(target, saved);
    RememberRecords(text);
    result.saved = true;
    return result;
}

LoadResult LoadRecordsFile(std::string_view name) {
    ClearData();
    LoadResult result;
    static char opened[PathCapacity];
    int fd = OpenDataFile(name, opened);
    if (fd < 0) {
        RememberRecords(RecordsText());
        result.outcome = LoadStatus::NotFound;
        return result;
    }
    FileSource source(fd);
    ReadReport report = ReadRecords(source);
    const Fingerprint& print = source.Finish();
    close(fd);
    static char target[PathCapacity];
    if (FollowLinks(opened, target) == 0) RememberFile(target, print);
    RememberRecords(RecordsText());
    result.skipped = report.skipped;
    switch (report.outcome) {
        case LoadOutcome::Clean: result.outcome = LoadStatus::Loaded; break;
        case LoadOutcome::LinesSkipped: result.outcome = LoadStatus::LinesSkipped; break;
        case LoadOutcome::NotDataFile: result.outcome = LoadStatus::NotDataFile; break;
        case LoadOutcome::ReadFailed: result.outcome = LoadStatus::ReadFailed; break;
    }
    return result;
}

bool DataFileExists(std::string_view name) {
    char path[PathCapacity];
    if (!MakePath(name, SaveExtension, path)) return false;
    struct stat status {};
    return lstat(path, &status) == 0;
}

DiskCheck CheckBeforeSave(std::string_view name) {
    DiskCheck check;
    static char target[PathCapacity];
    // A name the save cannot use: the save itself tells why.
    if (!MakePath(name, SaveExtension, check.path) || FollowLinks(check.path, target) != 0) return check;
    struct stat status {};
    if (lstat(target, &status) != 0) return check;
    const KnownFile* known = FindKnownFile(target);
    if (known == nullptr) {
        check.state = DiskState::NotSeen;
        return check;
    }
    check.state = DiskState::Changed;
    if (!S_ISREG(status.st_mode) || static_cast<std::uint64_t>(status.st_size) != known->print.size) return check;
    int fd = OpenRegularFile(target);
    if (fd < 0) return check;
    FileSource source(fd);
    const Fingerprint& now = source.Finish();
    close(fd);
    if (now == known->print) check.state = DiskState::Unchanged;
    return check;
}

bool RecordsUnsaved() {
    if (!Data.HaveCycleData) return false;  // without a tagged start there is nothing a save could keep
    return !recordsTextKnown || RecordsText() != lastRecordsText;
}

SaveResult SaveTextFile(std::string_view path, std::string_view text, SaveMode mode) {
    SaveResult result;
    if (path.empty() || path.size() >= static_cast<size_t>(PathCapacity) ||
        path.find('\0') != std::string_view::npos) {
        std::snprintf(result.path, sizeof result.path, "%.*s",
                      static_cast<int>(path.size() > LongestNameShown ? LongestNameShown : path.size()), path.data());
        return Failure(result, ENAMETOOLONG);
    }
    std::memcpy(result.path, path.data(), path.size());
    result.path[path.size()] = '\0';
    // Static: a path, too large for the stack of a small machine.
    static char target[PathCapacity];
    if (int error = FollowLinks(result.path, target); error != 0) return Failure(result, error);
    FileSizeSignalIgnored quietLimit;
    if (int error = SaveByRename(target, text, mode); error != 0) return Failure(result, error);
    result.saved = true;
    return result;
}

int ReadTextFile(std::string_view path, std::string& text, size_t limit) {
    text.clear();
    char name[PathCapacity];
    if (path.empty() || path.size() >= sizeof name || path.find('\0') != std::string_view::npos) return ENAMETOOLONG;
    std::memcpy(name, path.data(), path.size());
    name[path.size()] = '\0';
    int fd = OpenRegularFile(name);
    if (fd < 0) return errno;
    FileSource source(fd);
    char buffer[8192];
    for (;;) {
        long got = source.Read(buffer, sizeof buffer);
        if (got < 0) {
            int error = errno;
            close(fd);
            text.clear();
            return error;
        }
        if (got == 0) break;
        if (text.size() + static_cast<size_t>(got) > limit) {
            close(fd);
            text.clear();
            return EFBIG;
        }
        text.append(buffer, static_cast<size_t>(got));
    }
    close(fd);
    return 0;
}

bool FindDataFile(std::string_view name, char (&path)[PathCapacity]) {
    int fd = OpenDataFile(name, path);
    if (fd < 0) return false;
    close(fd);
    return true;
}

void RecordsAgreeWithDisk() { RememberRecords(RecordsText()); }
