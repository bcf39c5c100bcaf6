#include "records/record_file.h"

#include <dirent.h>
#include <pthread.h>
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
#include "records/folder_lock.h"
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
// would only hang or fail later), with errno ENOENT, EISDIR, EACCES or NotARegularFile.
int OpenRegularFile(const char* path) {
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOTDIR) errno = ENOENT;  // a folder part of the path is a file
        return -1;
    }
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        int error = S_ISDIR(status.st_mode) ? EISDIR : NotARegularFile;
        close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

// Where upper and lower case differ, the name is looked up in its folder regardless of
// case, the way it would have been found where they do not.
int OpenIgnoringCase(const char* path, char (&found)[PathCapacity]) {
    found[0] = '\0';
    errno = ENOENT;
    char folder[PathCapacity];
    const char* slash = std::strrchr(path, '/');
    const char* leaf = slash == nullptr ? path : slash + 1;
    if (*leaf == '\0') return -1;
    FolderOf(path, folder);
    DIR* entries = opendir(folder);
    if (entries == nullptr) {
        errno = ENOENT;
        return -1;
    }
    char match[NAME_MAX + 1] = "";
    while (const dirent* entry = readdir(entries)) {
        // Of several spellings, the same one every time.
        if (strcasecmp(entry->d_name, leaf) == 0 && (match[0] == '\0' || std::strcmp(entry->d_name, match) < 0))
            std::snprintf(match, sizeof match, "%s", entry->d_name);
    }
    closedir(entries);
    errno = ENOENT;
    if (match[0] == '\0') return -1;
    int length = slash == nullptr ? std::snprintf(found, sizeof found, "%s", match)
                                  : std::snprintf(found, sizeof found, "%s/%s", folder, match);
    if (length < 0 || length >= PathCapacity) {
        found[0] = '\0';
        errno = ENOENT;
        return -1;
    }
    return OpenRegularFile(found);
}

// What a load looked for and what it met on the way, for a load that found nothing.
struct LookedFor {
    std::string tried;
    int error = ENOENT;  // the first thing other than nothing at all that stood there
    std::string path;    // where it stood

    void Met(const char* at) {
        if (!tried.empty()) tried += " and ";
        tried += at;
        if (errno != ENOENT && error == ENOENT) {
            error = errno;
            path = at;
        }
    }
};

// Opens the file a load of this name reads; opened tells which path that was.
int OpenDataFile(std::string_view name, char (&opened)[PathCapacity], LookedFor* looked = nullptr) {
    char path[PathCapacity];
    if (!MakePath(name, LoadExtension, path)) {
        errno = ENAMETOOLONG;
        if (looked != nullptr) looked->error = ENAMETOOLONG;
        return -1;
    }
    std::strcpy(opened, path);
    int fd = OpenRegularFile(path);
    if (fd >= 0) return fd;
    if (looked != nullptr) looked->Met(path);
    if (!HasFullStop(name)) {
        if (MakePath(name, SaveExtension, opened) && (fd = OpenRegularFile(opened)) >= 0) return fd;
        if (looked != nullptr) looked->Met(opened);
    }
    char found[PathCapacity];
    fd = OpenIgnoringCase(path, found);
    if (fd >= 0) {
        std::strcpy(opened, found);
        return fd;
    }
    // A spelling in other case that is there but cannot be read is worth telling.
    if (looked != nullptr && found[0] != '\0' && errno != ENOENT && looked->error == ENOENT) {
        looked->error = errno;
        looked->path = found;
    }
    return -1;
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
// What this session loaded and saved.

// Which file stood under a name, and when it was last written: what a change of records
// read from it checks just before its rename.
struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    bool known = false;

    static Identity Of(const struct stat& status) {
        return {status.st_dev, status.st_ino, status.st_size, status.st_mtim, true};
    }
    bool operator==(const Identity& other) const {
        return known && other.known && device == other.device && inode == other.inode && size == other.size &&
               modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
    }
};

struct KnownFile {
    std::string key;
    Fingerprint print;
    Identity identity;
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

void RememberFile(const char* target, const Fingerprint& print, const Identity& identity) {
    std::string key = KeyOf(target);
    if (key.empty()) return;
    for (KnownFile& known : knownFiles)
        if (known.key == key) {
            known.print = print;
            known.identity = identity;
            return;
        }
    knownFiles.push_back({std::move(key), print, identity});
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

// True when target is still the file this session last loaded or saved there, as it was.
bool StillAsKnown(const char* target) {
    const KnownFile* known = FindKnownFile(target);
    struct stat status {};
    return known != nullptr && lstat(target, &status) == 0 && Identity::Of(status) == known->identity;
}

// ---------------------------------------------------------------------------------------
// The save's own files beside the file LEAF: .LEAF.lunavue-XXXXXX, and with a "~" behind
// it the old bytes during a save in place.

constexpr std::string_view OwnMark = ".lunavue-";
constexpr int RandomLength = 6;  // the characters mkstemp puts in place of its six X
// The first line of a copy of old bytes: the length and the fingerprint of the new bytes
// the save was writing, so that a later save can tell whether the file holds them whole.
constexpr const char* CopyHeader = "lunavue in-place copy: new bytes %llu %016llx\n";

// The temporary name for target, to be completed by mkstemp: folder/.LEAF.lunavue-XXXXXX.
bool OwnName(const char* target, char (&name)[PathCapacity + 32]) {
    char folder[PathCapacity];
    FolderOf(target, folder);
    const bool here = std::strchr(target, '/') == nullptr;
    const char* between = std::strcmp(folder, "/") == 0 ? "" : "/";
    int length = here ? std::snprintf(name, sizeof name, ".%s%sXXXXXX", target, OwnMark.data())
                      : std::snprintf(name, sizeof name, "%s%s.%s%sXXXXXX", folder, between, LeafOf(target),
                                      OwnMark.data());
    return length > 0 && static_cast<size_t>(length) < sizeof name;
}

bool IsRandomCharacter(char ch) {
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9');
}

enum class OwnFile { None, Temporary, Copy };

// Which of the save's own files entry is for the file leaf, by the exact pattern.
OwnFile OwnFileOf(const char* entry, const char* leaf) {
    size_t leafLength = std::strlen(leaf);
    if (entry[0] != '.' || std::strncmp(entry + 1, leaf, leafLength) != 0) return OwnFile::None;
    const char* mark = entry + 1 + leafLength;
    if (std::strncmp(mark, OwnMark.data(), OwnMark.size()) != 0) return OwnFile::None;
    const char* random = mark + OwnMark.size();
    for (int i = 0; i < RandomLength; ++i)
        if (!IsRandomCharacter(random[i])) return OwnFile::None;
    if (random[RandomLength] == '\0') return OwnFile::Temporary;
    if (random[RandomLength] == '~' && random[RandomLength + 1] == '\0') return OwnFile::Copy;
    return OwnFile::None;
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

// A copy of old bytes is of no more use once the file holds the old bytes (the save never
// began to write) or the new ones whole (it ended before it could remove the copy).
// Anything else may be a write cut short, and the copy the only whole records left.
bool CopyServedItsTurn(int folderFd, const char* entry, const std::string& file) {
    int fd = openat(folderFd, entry, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    std::string copy;
    bool read = ReadWhole(fd, copy);
    close(fd);
    size_t lineEnd = copy.find('\n');
    unsigned long long size = 0, hash = 0;
    if (!read || lineEnd == std::string::npos ||
        std::sscanf(copy.c_str(), "lunavue in-place copy: new bytes %llu %llx", &size, &hash) != 2)
        return false;
    if (std::string_view(copy).substr(lineEnd + 1) == file) return true;
    Fingerprint now = FingerprintOf(file);
    return now.size == size && now.hash == hash;
}

// Removes what earlier saves of target left behind. Only with the folder's lock held: no
// other save is then under way there to own them.
void RemoveLeftovers(const char* target) {
    char folder[PathCapacity];
    FolderOf(target, folder);
    const char* leaf = LeafOf(target);
    DIR* entries = opendir(folder);
    if (entries == nullptr) return;
    int folderFd = dirfd(entries);
    bool fileRead = false;
    std::string file;
    while (const dirent* entry = readdir(entries)) {
        OwnFile own = OwnFileOf(entry->d_name, leaf);
        if (own == OwnFile::None) continue;
        struct stat status {};
        if (fstatat(folderFd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(status.st_mode) || status.st_uid != geteuid()) continue;
        if (own == OwnFile::Copy) {
            if (!fileRead) {
                int fd = OpenRegularFile(target);
                fileRead = fd >= 0 && ReadWhole(fd, file);
                if (fd >= 0) close(fd);
                if (!fileRead) break;  // nothing to hold a copy against: all of them stay
            }
            if (!CopyServedItsTurn(folderFd, entry->d_name, file)) continue;
        }
        unlinkat(folderFd, entry->d_name, 0);
    }
    closedir(entries);
}

// ---------------------------------------------------------------------------------------
// Writing in place, for a file with other hard links, or one whose owner a new file
// could not be given.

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

// The old bytes in a copy beside target, complete before it takes the copy's name: a
// copy under that name is always whole. Returns 0 or the errno of the failure.
int KeepCopy(const char* target, std::string_view old, std::string_view text, char (&copy)[PathCapacity + 32]) {
    char temporary[PathCapacity + 32];
    if (!OwnName(target, temporary)) return ENAMETOOLONG;
    int fd = mkostemp(temporary, O_CLOEXEC);
    if (fd < 0) return errno;
    Fingerprint next = FingerprintOf(text);
    char header[96];
    std::snprintf(header, sizeof header, CopyHeader, static_cast<unsigned long long>(next.size),
                  static_cast<unsigned long long>(next.hash));
    bool copied = WriteAll(fd, header) && WriteAll(fd, old) && fsync(fd) == 0;
    int error = errno;
    if (close(fd) != 0 && copied) {
        copied = false;
        error = errno;
    }
    size_t length = std::strlen(temporary);
    if (length + 2 > sizeof copy) {
        copied = false;
        error = ENAMETOOLONG;
    } else {
        std::memcpy(copy, temporary, length);
        copy[length] = '~';
        copy[length + 1] = '\0';
    }
    if (copied && rename(temporary, copy) != 0) {
        copied = false;
        error = errno;
    }
    if (!copied) {
        unlink(temporary);
        return error;
    }
    SyncFolderOf(copy);
    return 0;
}

// Every name of the file keeps showing it, so it is written where it stands; its old
// bytes wait in a copy beside it until the new ones are on the disk and read back.
// Returns 0 or the errno of the failure; the file holds its old bytes after a failure
// unless even writing them back failed, and then the copy stays. ESTALE when asLoaded
// and the file is not the one this session knew.
int SaveInPlace(const char* target, std::string_view text, bool asLoaded, Identity& written) {
    int fd = open(target, O_RDWR | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return errno;
    std::string old;
    if (!ReadWhole(fd, old)) {
        int error = errno;
        close(fd);
        return error;
    }
    if (asLoaded && !StillAsKnown(target)) {
        close(fd);
        return ESTALE;
    }
    char copy[PathCapacity + 32];
    if (int error = KeepCopy(target, old, text, copy); error != 0) {
        close(fd);
        return error;
    }
    int error = 0;
    if (!OverwriteWith(fd, text) || !ReadsBackAs(fd, text)) {
        error = errno;
        bool restored = OverwriteWith(fd, old) && ReadsBackAs(fd, old);
        if (!restored) {
            close(fd);
            return error;  // the copy holds the old bytes
        }
    }
    struct stat status {};
    if (error == 0 && fstat(fd, &status) == 0) written = Identity::Of(status);
    if (close(fd) != 0 && error == 0) error = errno;
    unlink(copy);
    SyncFolderOf(copy);
    return error;
}

// ---------------------------------------------------------------------------------------
// Replacing by a rename.

// Where a new file cannot be given the old one's owner and group, the old file is
// written in place instead, as editors do.
constexpr int OwnerNotKept = -2;

// The temporary file beside target, flushed and renamed over it (or linked, for a new
// file only). Returns 0, OwnerNotKept, or the errno of the failure; ESTALE when asLoaded
// and target is no longer the file this session knew. old: target as it stands, when
// it exists.
int SaveByRename(const char* target, std::string_view text, SaveMode mode, const struct stat* old,
                 Identity& written) {
    char temporary[PathCapacity + 32];
    if (!OwnName(target, temporary)) return ENAMETOOLONG;
    // Created for the owner only, and left so until it holds all the records.
    int fd = mkostemp(temporary, O_CLOEXEC);
    if (fd < 0) return errno;
    bool done = WriteAll(fd, text) && fsync(fd) == 0;
    int error = errno;
    struct stat made {};
    if (done && fstat(fd, &made) != 0) {
        done = false;
        error = errno;
    }
    if (done && old != nullptr && (made.st_uid != old->st_uid || made.st_gid != old->st_gid) &&
        fchown(fd, old->st_uid, old->st_gid) != 0) {
        close(fd);
        unlink(temporary);
        return OwnerNotKept;
    }
    // A file system without permissions refuses this; its files keep the ones it gives.
    if (done) (void)fchmod(fd, old != nullptr ? (old->st_mode & 07777) : 0600);
    if (done && mode == SaveMode::ReplaceAsLoaded && !StillAsKnown(target)) {
        done = false;
        error = ESTALE;
    }
    if (done) {
        // link refuses to replace an existing file, where rename replaces it whole.
        bool placed = mode == SaveMode::NewFileOnly ? link(temporary, target) == 0 : rename(temporary, target) == 0;
        if (!placed) {
            done = false;
            error = errno;
        } else if (mode == SaveMode::NewFileOnly) {
            unlink(temporary);
        }
    }
    if (done && fstat(fd, &made) == 0) written = Identity::Of(made);
    if (close(fd) != 0 && done) {
        // The file is in place but may be incomplete: report it like any failed write.
        done = false;
        error = errno;
    }
    if (!done) {
        unlink(temporary);
        return error;
    }
    SyncFolderOf(target);
    return 0;
}

// A pipe or a character device takes the text as a stream, as standard output would.
int WriteStream(const char* target, std::string_view text) {
    int fd = open(target, O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return errno;
    bool written = WriteAll(fd, text);
    int error = errno;
    if (close(fd) != 0 && written) {
        written = false;
        error = errno;
    }
    return written ? 0 : error;
}

// The owner's write permission, also for root, who could write anything: a file made
// read-only is a file its owner wants left alone.
bool ReadOnly(const char* target, const struct stat& status) {
    if ((status.st_mode & S_IWUSR) == 0) return true;
    return faccessat(AT_FDCWD, target, W_OK, AT_EACCESS) != 0 && errno == EACCES;
}

// Signals that would end the program are held back while a file is being replaced: the
// moment between the temporary file and the rename is then never cut short by them.
class EndingSignalsHeld {
public:
    EndingSignalsHeld() {
        sigset_t ending;
        sigemptyset(&ending);
        for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP}) sigaddset(&ending, signal);
        pthread_sigmask(SIG_BLOCK, &ending, &saved_);
    }
    ~EndingSignalsHeld() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }
    EndingSignalsHeld(const EndingSignalsHeld&) = delete;
    EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

private:
    sigset_t saved_{};
};

SaveResult Failure(SaveResult result, int error, SaveProblem problem = SaveProblem::System) {
    result.saved = false;
    result.error = error;
    result.problem = problem;
    return result;
}

// The safe save of text to target (a path with no link left to follow), under the lock
// of its folder. streams: a pipe or a character device there is written into.
SaveResult SaveBytes(SaveResult result, const char* target, std::string_view text, SaveMode mode, bool streams,
                     Identity& written) {
    FileSizeSignalIgnored quietLimit;
    struct stat status {};
    const bool exists = lstat(target, &status) == 0;
    if (!exists && errno != ENOENT) return Failure(result, errno);
    if (exists && !S_ISREG(status.st_mode)) {
        if (streams && (S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode))) {
            if (int error = WriteStream(target, text); error != 0) return Failure(result, error);
            result.saved = true;
            result.streamed = true;
            return result;
        }
        result.kind = status.st_mode & S_IFMT;
        return Failure(result, S_ISDIR(status.st_mode) ? EISDIR : ENODEV, SaveProblem::NotRegular);
    }
    if (exists && mode == SaveMode::NewFileOnly) return Failure(result, EEXIST);
    if (exists && ReadOnly(target, status)) return Failure(result, EACCES, SaveProblem::ReadOnly);
    if (!exists && mode == SaveMode::ReplaceAsLoaded && FindKnownFile(target) != nullptr)
        return Failure(result, ESTALE, SaveProblem::ChangedMeanwhile);

    FolderLock lock;
    if (int error = lock.Take(target); error != 0)
        return Failure(result, error, error == EWOULDBLOCK ? SaveProblem::Busy : SaveProblem::System);
    EndingSignalsHeld held;
    if (lock.Held()) RemoveLeftovers(target);
    // A rename would give this name a new file and leave the other names on the old one.
    const bool asLoaded = mode == SaveMode::ReplaceAsLoaded;
    int error = exists && status.st_nlink > 1 ? SaveInPlace(target, text, asLoaded, written)
                                              : SaveByRename(target, text, mode, exists ? &status : nullptr, written);
    if (error == OwnerNotKept) error = SaveInPlace(target, text, asLoaded, written);
    if (error == ESTALE) return Failure(result, error, SaveProblem::ChangedMeanwhile);
    if (error != 0) return Failure(result, error);
    result.saved = true;
    return result;
}

// A name too long for a path, as far as it can be shown.
SaveResult NameTooLong(std::string_view name) {
    SaveResult result;
    std::snprintf(result.path, sizeof result.path, "%.*s",
                  static_cast<int>(name.size() > LongestNameShown ? LongestNameShown : name.size()), name.data());
    return Failure(result, ENAMETOOLONG);
}
}  // namespace

bool WriteRecords(int fd) { return WriteAll(fd, RecordsText()); }

SaveResult SaveRecordsFile(std::string_view name, SaveMode mode) {
    SaveResult result;
    if (!MakePath(name, SaveExtension, result.path)) return NameTooLong(name);
    char target[PathCapacity];
    if (int error = FollowLinks(result.path, target); error != 0) return Failure(result, error);
    const std::string text = RecordsText();
    Identity written;
    result = SaveBytes(result, target, text, mode, false, written);
    if (!result.saved) return result;
    RememberFile(target, FingerprintOf(text), written);
    RememberRecords(text);
    return result;
}

int LockForChange(std::string_view name, FolderLock& lock) {
    char path[PathCapacity];
    char target[PathCapacity];
    if (!MakePath(name, SaveExtension, path)) return ENAMETOOLONG;
    if (int error = FollowLinks(path, target); error != 0) return error;
    return lock.Take(target);
}

LoadResult LoadRecordsFile(std::string_view name) {
    ClearData();
    LoadResult result;
    char opened[PathCapacity];
    LookedFor looked;
    int fd = OpenDataFile(name, opened, &looked);
    if (fd < 0) {
        RememberRecords(RecordsText());
        result.outcome = LoadStatus::NotFound;
        result.fileError = looked.error;
        result.path = looked.path;
        result.tried = looked.tried;
        return result;
    }
    struct stat status {};
    Identity identity;
    if (fstat(fd, &status) == 0) identity = Identity::Of(status);
    FileSource source(fd);
    ReadReport report = ReadRecords(source);
    const Fingerprint& print = source.Finish();
    close(fd);
    char target[PathCapacity];
    if (FollowLinks(opened, target) == 0) RememberFile(target, print, identity);
    RememberRecords(RecordsText());
    result.skipped = report.skipped;
    result.fileError = 0;
    result.path = opened;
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
    char target[PathCapacity];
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
        path.find('\0') != std::string_view::npos)
        return NameTooLong(path);
    std::memcpy(result.path, path.data(), path.size());
    result.path[path.size()] = '\0';
    char target[PathCapacity];
    if (int error = FollowLinks(result.path, target); error != 0) return Failure(result, error);
    Identity written;
    return SaveBytes(result, target, text, mode, true, written);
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

std::string FileProblemText(int error) {
    switch (error) {
        case 0: return "";
        case ENOENT: return "no such file";
        case EISDIR: return "is a folder";
        case EACCES: return "cannot be read: permission denied";
        case NotARegularFile: return "is not a regular file";
        default: return std::strerror(error);
    }
}

std::string SaveProblemText(const SaveResult& result) {
    switch (result.problem) {
        case SaveProblem::None: return "";
        case SaveProblem::ReadOnly: return "it is read-only (its owner may not write it)";
        case SaveProblem::Busy: return "another Lunavue is changing a file in its folder; try again in a moment";
        case SaveProblem::ChangedMeanwhile: return "another program changed it meanwhile";
        case SaveProblem::NotRegular:
            switch (result.kind) {
                case S_IFDIR: return "it is a folder";
                case S_IFSOCK: return "it is a socket";
                case S_IFBLK: return "it is a block device";
                default: return "it is not a regular file";
            }
        case SaveProblem::System: break;
    }
    return std::strerror(result.error);
}
