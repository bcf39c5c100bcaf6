#include "records/record_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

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

class FileSource : public ByteSource {
public:
    explicit FileSource(int fd) : fd_(fd) {}
    long Read(char* into, size_t size) override {
        ssize_t got;
        do {
            got = read(fd_, into, size);
        } while (got < 0 && errno == EINTR);
        return static_cast<long>(got);
    }

private:
    int fd_;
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
int OpenIgnoringCase(const char* path) {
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
    char found[PathCapacity];
    int length = slash == nullptr ? std::snprintf(found, sizeof found, "%s", match)
                                  : std::snprintf(found, sizeof found, "%s/%s", folder, match);
    if (length < 0 || length >= PathCapacity) return -1;
    return OpenRegularFile(found);
}

int OpenDataFile(std::string_view name) {
    char path[PathCapacity];
    if (!MakePath(name, LoadExtension, path)) return -1;
    int fd = OpenRegularFile(path);
    if (fd >= 0) return fd;
    if (!HasFullStop(name)) {
        char saved[PathCapacity];
        if (MakePath(name, SaveExtension, saved) && (fd = OpenRegularFile(saved)) >= 0) return fd;
    }
    return OpenIgnoringCase(path);
}

SaveResult Failure(SaveResult result, int error) {
    result.saved = false;
    result.error = error;
    return result;
}

// The safe save of text to result.path: a temporary file beside it, flushed to the disk,
// then renamed over the old file (or linked, where an existing file must stay).
SaveResult SaveTextAt(SaveResult result, std::string_view text, SaveMode mode) {
    const char* path = result.path;
    char temporary[PathCapacity + 8];
    std::snprintf(temporary, sizeof temporary, "%s.XXXXXX", path);

    FileSizeSignalIgnored quietLimit;
    mode_t fileMode = ModeForFile(path);
    // Created for the owner only, and left so until it holds all the text.
    int fd = mkostemp(temporary, O_CLOEXEC);
    if (fd < 0) return Failure(result, errno);
    bool written = WriteAll(fd, text) && fsync(fd) == 0;
    int error = errno;
    if (written) {
        // link refuses to replace an existing file, where rename replaces it whole.
        bool placed = mode == SaveMode::NewFileOnly ? link(temporary, path) == 0 : rename(temporary, path) == 0;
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
        return Failure(result, error);
    }
    SyncFolderOf(path);
    result.saved = true;
    return result;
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
    return SaveTextAt(result, RecordsText(), mode);
}

SaveResult SaveFileText(std::string_view path, std::string_view text, SaveMode mode) {
    SaveResult result;
    if (path.empty() || path.size() >= static_cast<size_t>(PathCapacity)) {
        std::snprintf(result.path, sizeof result.path, "%.*s",
                      static_cast<int>(path.size() > LongestNameShown ? LongestNameShown : path.size()), path.data());
        return Failure(result, path.empty() ? ENOENT : ENAMETOOLONG);
    }
    std::memcpy(result.path, path.data(), path.size());
    result.path[path.size()] = '\0';
    return SaveTextAt(result, text, mode);
}

LoadResult LoadRecordsFile(std::string_view name) {
    ClearData();
    LoadResult result;
    int fd = OpenDataFile(name);
    if (fd < 0) {
        result.outcome = LoadStatus::NotFound;
        return result;
    }
    FileSource source(fd);
    ReadReport report = ReadRecords(source);
    close(fd);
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
