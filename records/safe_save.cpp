#include "records/safe_save.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "records/data_file_name.h"
#include "records/file_path.h"
#include "records/folder_lock.h"

namespace {
constexpr size_t LongestNameShown = 60;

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
    int length =
        here ? std::snprintf(name, sizeof name, ".%s%sXXXXXX", target, OwnMark.data())
             : std::snprintf(name, sizeof name, "%s%s.%s%sXXXXXX", folder, between, LeafOf(target), OwnMark.data());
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
// So too where it cannot be given every extended attribute of the old one: an ACL lost
// would let in whom it kept out, and the old file, written in place, keeps them all.
constexpr int AttributesNotKept = -3;

// The old file's attributes are read through a descriptor where this user may open it,
// and by its path where not (an ACL and a security label can be read without that).
struct AttributeSource {
    int fd = -1;
    const char* path = nullptr;
};

// Fills bytes with what read gives (a list of names or a value), asking its size first
// and again should it grow between the two calls; false with errno set.
template <typename Read>
bool ReadAttributeBytes(Read read, std::string& bytes) {
    for (int tries = 0; tries < 8; ++tries) {
        ssize_t size = read(nullptr, 0);
        if (size < 0) return false;
        bytes.resize(static_cast<size_t>(size));
        if (size == 0) return true;
        ssize_t got = read(bytes.data(), bytes.size());
        if (got >= 0) {
            bytes.resize(static_cast<size_t>(got));
            return true;
        }
        if (errno != ERANGE) return false;
    }
    errno = ERANGE;
    return false;
}

bool NamesOf(const AttributeSource& file, std::string& names) {
    return ReadAttributeBytes(
        [&](char* into, size_t size) {
            return file.fd >= 0 ? flistxattr(file.fd, into, size) : llistxattr(file.path, into, size);
        },
        names);
}

bool ValueOf(const AttributeSource& file, const char* name, std::string& value) {
    return ReadAttributeBytes(
        [&](char* into, size_t size) {
            return file.fd >= 0 ? fgetxattr(file.fd, name, into, size) : lgetxattr(file.path, name, into, size);
        },
        value);
}

// True when names, as the system lists them (each ended by a NUL), hold name.
bool Lists(std::string_view names, std::string_view name) {
    for (size_t at = 0; at < names.size();) {
        size_t end = names.find('\0', at);
        if (end == std::string_view::npos) end = names.size();
        if (names.substr(at, end - at) == name) return true;
        at = end + 1;
    }
    return false;
}

// Gives the new file exactly the extended attributes of the old one: each set that it
// lacks or holds otherwise (an access ACL carries the ACL), and each removed that the old
// file lacks (an ACL inherited from the folder's default one, after she removed hers).
// Returns 0, or AttributesNotKept.
int CopyAttributes(const AttributeSource& from, int to) {
    std::string names;
    // ENOTSUP: a file system that keeps no extended attributes.
    if (!NamesOf(from, names)) return errno == ENOTSUP ? 0 : AttributesNotKept;
    const AttributeSource made{to, nullptr};
    std::string present;
    if (!NamesOf(made, present)) return errno == ENOTSUP && names.empty() ? 0 : AttributesNotKept;
    std::string value, there;
    for (size_t at = 0; at < names.size(); at += std::strlen(names.c_str() + at) + 1) {
        const char* name = names.c_str() + at;
        if (!ValueOf(from, name, value)) {
            if (errno == ENODATA) continue;  // removed since the list was read
            return AttributesNotKept;
        }
        if (Lists(present, name) && ValueOf(made, name, there) && there == value) continue;
        if (fsetxattr(to, name, value.data(), value.size(), 0) != 0) return AttributesNotKept;
    }
    for (size_t at = 0; at < present.size(); at += std::strlen(present.c_str() + at) + 1) {
        const char* name = present.c_str() + at;
        if (!Lists(names, name) && fremovexattr(to, name) != 0 && errno != ENODATA) return AttributesNotKept;
    }
    return 0;
}

// The attributes of target, as it stands, onto the new file to.
int KeepAttributes(const char* target, int to) {
    AttributeSource from{open(target, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC), target};
    int kept = CopyAttributes(from, to);
    if (from.fd >= 0) close(from.fd);
    return kept;
}

// The temporary file beside target, flushed and renamed over it (or linked, for a new
// file only). Returns 0, OwnerNotKept, AttributesNotKept, or the errno of the failure;
// ESTALE when asLoaded and target is no longer the file this session knew. old: target
// as it stands, when it exists.
int SaveByRename(const char* target, std::string_view text, SaveMode mode, const struct stat* old, Identity& written) {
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
    if (done && old != nullptr) {
        if (int kept = KeepAttributes(target, fd); kept != 0) {
            close(fd);
            unlink(temporary);
            return kept;
        }
    }
    // A file system without permissions refuses this; its files keep the ones it gives.
    // After the ACL: setting it set the group bits from its mask, and the old mode, set
    // now, sets the mask from the group bits, which agreed with it on the old file.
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
// read-only is a file its owner wants left alone. Then this user's own (ReadOnly,
// NotPermitted or None).
SaveProblem WriteRefusal(const char* target, const struct stat& status) {
    if ((status.st_mode & S_IWUSR) == 0) return SaveProblem::ReadOnly;
    if (faccessat(AT_FDCWD, target, W_OK, AT_EACCESS) != 0 && errno == EACCES) return SaveProblem::NotPermitted;
    return SaveProblem::None;
}

// Who owns the file at path, by name where the system knows one; empty when it is gone.
std::string OwnerOf(const char* path) {
    struct stat status {};
    if (stat(path, &status) != 0) return "";
    passwd entry{};
    passwd* found = nullptr;
    char buffer[4096];
    if (getpwuid_r(status.st_uid, &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr)
        return found->pw_name;
    return "user " + std::to_string(status.st_uid);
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
}  // namespace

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

SaveResult Failure(SaveResult result, int error, SaveProblem problem) {
    result.saved = false;
    result.error = error;
    result.problem = problem;
    return result;
}

SaveResult SaveBytes(SaveResult result, const char* target, std::string_view text, SaveMode mode, bool streams,
                     Identity& written, ReplacedKeeper* keeper) {
    FileSizeSignalIgnored quietLimit;
    struct stat status {};
    bool exists = lstat(target, &status) == 0;
    if (!exists && errno != ENOENT) return Failure(result, errno);
    // A pipe is written into without the lock: it may wait for its reader for as long
    // as the reader takes, and replaces nothing.
    if (exists && streams && (S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode))) {
        if (int error = WriteStream(target, text); error != 0) return Failure(result, error);
        result.saved = true;
        result.streamed = true;
        return result;
    }

    FolderLock lock;
    if (int error = lock.Take(target); error != 0)
        return Failure(result, error,
                       error == EWOULDBLOCK ? SaveProblem::Busy
                       : error == EACCES    ? SaveProblem::Unlockable
                                            : SaveProblem::System);
    EndingSignalsHeld held;
    // Looked at again under the lock: another Lunavue may have replaced or made the file
    // while this one waited, and its mode, owner and links are what the save keeps.
    exists = lstat(target, &status) == 0;
    if (!exists && errno != ENOENT) return Failure(result, errno);
    if (exists && !S_ISREG(status.st_mode)) {
        result.kind = status.st_mode & S_IFMT;
        return Failure(result, S_ISDIR(status.st_mode) ? EISDIR : ENODEV, SaveProblem::NotRegular);
    }
    if (exists && mode == SaveMode::NewFileOnly) return Failure(result, EEXIST);
    if (SaveProblem refused = exists ? WriteRefusal(target, status) : SaveProblem::None; refused != SaveProblem::None)
        return Failure(result, EACCES, refused);
    if (!exists && mode == SaveMode::ReplaceAsLoaded && FindKnownFile(target) != nullptr)
        return Failure(result, ESTALE, SaveProblem::ChangedMeanwhile);
    if (lock.Held()) RemoveLeftovers(target);
    // Without the folder's lock the folder is not there, and the save fails by itself.
    if (keeper != nullptr && lock.Held()) {
        result.keptProblem = keeper->Keep(target, exists);
        if (!result.keptProblem.empty()) return Failure(result, EIO, SaveProblem::NotKept);
    }
    // A rename would give this name a new file and leave the other names on the old one.
    const bool asLoaded = mode == SaveMode::ReplaceAsLoaded;
    int error = exists && status.st_nlink > 1 ? SaveInPlace(target, text, asLoaded, written)
                                              : SaveByRename(target, text, mode, exists ? &status : nullptr, written);
    if (error == OwnerNotKept || error == AttributesNotKept) error = SaveInPlace(target, text, asLoaded, written);
    if (error != 0 && keeper != nullptr) keeper->Abandon();
    if (error == ESTALE) return Failure(result, error, SaveProblem::ChangedMeanwhile);
    if (error != 0) return Failure(result, error);
    result.saved = true;
    return result;
}

SaveResult NameTooLong(std::string_view name) {
    SaveResult result;
    std::snprintf(result.path, sizeof result.path, "%.*s",
                  static_cast<int>(name.size() > LongestNameShown ? LongestNameShown : name.size()), name.data());
    return Failure(result, ENAMETOOLONG);
}

SaveResult SaveTextFile(std::string_view path, std::string_view text, SaveMode mode) {
    SaveResult result;
    if (path.empty() || path.size() >= static_cast<size_t>(PathCapacity) || path.find('\0') != std::string_view::npos)
        return NameTooLong(path);
    std::memcpy(result.path, path.data(), path.size());
    result.path[path.size()] = '\0';
    char target[PathCapacity];
    if (int error = FollowLinks(result.path, target); error != 0) return Failure(result, error);
    Identity written;
    return SaveBytes(result, target, text, mode, true, written);
}

std::string SaveProblemText(const SaveResult& result) {
    switch (result.problem) {
        case SaveProblem::None:
            return "";
        case SaveProblem::ReadOnly:
            return "it is read-only (its owner may not write it)";
        case SaveProblem::NotPermitted: {
            const std::string owner = OwnerOf(result.path);
            return owner.empty() ? "it may not be written by you"
                                 : "it may not be written by you (it belongs to " + owner + ")";
        }
        case SaveProblem::Unlockable:
            return "its folder cannot be locked (it may not be read): give yourself read permission on it";
        case SaveProblem::Busy:
            return "another Lunavue is changing a file in its folder; try again in a moment";
        case SaveProblem::ChangedMeanwhile:
            return "another program changed it meanwhile";
        case SaveProblem::Unsealable:
            return result.sealProblem;
        case SaveProblem::NotKept:
            return result.keptProblem;
        case SaveProblem::NotRegular:
            switch (result.kind) {
                case S_IFDIR:
                    return "it is a folder";
                case S_IFSOCK:
                    return "it is a socket";
                case S_IFBLK:
                    return "it is a block device";
                default:
                    return "it is not a regular file";
            }
        case SaveProblem::System:
            break;
    }
    return std::strerror(result.error);
}
