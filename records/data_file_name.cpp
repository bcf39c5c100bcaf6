#include "records/data_file_name.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>

#include "records/record_file.h"

namespace {
// Only the file's own name counts: "../cyc" and "v1.2/cyc" are names without an
// extension in folders whose names happen to hold a full stop.
bool HasFullStop(std::string_view name) {
    size_t slash = name.rfind('/');
    std::string_view leaf = slash == std::string_view::npos ? name : name.substr(slash + 1);
    return leaf.find('.') != std::string_view::npos;
}

// Where upper and lower case differ, the name is looked up in its folder regardless of
// case, the way it would have been found where they do not.
int OpenIgnoringCase(const char* path, char (&found)[PathCapacity]) {
    found[0] = '\0';
    errno = ENOENT;
    char folder[PathCapacity];
    const char* leaf = LeafOf(path);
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
    int length = leaf == path ? std::snprintf(found, sizeof found, "%s", match)
                                  : std::snprintf(found, sizeof found, "%s/%s", folder, match);
    if (length < 0 || length >= PathCapacity) {
        found[0] = '\0';
        errno = ENOENT;
        return -1;
    }
    return OpenRegularFile(found);
}
}  // namespace

bool MakePath(std::string_view name, std::string_view extension, char (&path)[PathCapacity]) {
    bool add = !HasFullStop(name);
    size_t length = name.size() + (add ? extension.size() : 0);
    if (length >= static_cast<size_t>(PathCapacity)) return false;
    std::memcpy(path, name.data(), name.size());
    if (add) std::memcpy(path + name.size(), extension.data(), extension.size());
    path[length] = '\0';
    return true;
}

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

bool IsHistoryName(const char* path) {
    const char* leaf = LeafOf(path);
    const size_t length = std::strlen(leaf);
    // A dot, at least one character of the data file's name, and the mark.
    return leaf[0] == '.' && length > HistoryMark.size() + 1 &&
           strcasecmp(leaf + length - HistoryMark.size(), HistoryMark.data()) == 0;
}

bool HistoryPathOf(const char* target, char (&path)[PathCapacity]) {
    char folder[PathCapacity];
    FolderOf(target, folder);
    const bool here = std::strchr(target, '/') == nullptr;
    const char* between = std::strcmp(folder, "/") == 0 ? "" : "/";
    int length = here ? std::snprintf(path, sizeof path, ".%s%s", target, HistoryMark.data())
                      : std::snprintf(path, sizeof path, "%s%s.%s%s", folder, between, LeafOf(target), HistoryMark.data());
    return length > 0 && length < PathCapacity;
}

int OpenDataFile(std::string_view name, char (&opened)[PathCapacity], LookedFor* looked) {
    char path[PathCapacity];
    if (!MakePath(name, LoadExtension, path)) {
        errno = ENAMETOOLONG;
        if (looked != nullptr) looked->error = ENAMETOOLONG;
        return -1;
    }
    std::strcpy(opened, path);
    // A history of changes holds every kept version of a file, never records to load.
    if (IsHistoryName(path)) {
        if (looked != nullptr) looked->tried = path;
        errno = ENOENT;
        return -1;
    }
    int fd = OpenRegularFile(path);
    if (fd >= 0) return fd;
    if (looked != nullptr) looked->Met(path);
    if (!HasFullStop(name)) {
        if (MakePath(name, SaveExtension, opened) && (fd = OpenRegularFile(opened)) >= 0) return fd;
        if (looked != nullptr) looked->Met(opened);
    }
    char found[PathCapacity];
    fd = OpenIgnoringCase(path, found);
    if (fd >= 0 && IsHistoryName(found)) {
        close(fd);
        fd = -1;
        errno = ENOENT;
    }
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

bool SavePath(std::string_view name, char (&path)[PathCapacity]) {
    if (!HasFullStop(name) && FindDataFile(name, path)) return true;
    return MakePath(name, SaveExtension, path);
}

std::string OtherSpelling(std::string_view name, const char* opened) {
    if (HasFullStop(name)) return "";
    char path[PathCapacity];
    if (!MakePath(name, LoadExtension, path)) return "";
    char folder[PathCapacity];
    FolderOf(path, folder);
    const char* leaf = LeafOf(path);
    const char* openedLeaf = LeafOf(opened);
    DIR* entries = opendir(folder);
    if (entries == nullptr) return "";
    std::string other;
    while (const dirent* entry = readdir(entries)) {
        if (strcasecmp(entry->d_name, leaf) != 0 || std::strcmp(entry->d_name, openedLeaf) == 0) continue;
        // The first in a fixed order, as the load takes the same one every time.
        if (other.empty() || std::strcmp(entry->d_name, LeafOf(other.c_str())) < 0)
            other = leaf == path ? std::string(entry->d_name) : std::string(folder) + "/" + entry->d_name;
    }
    closedir(entries);
    if (!other.empty()) {
        struct stat status {};
        if (stat(other.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) other.clear();
    }
    return other;
}

bool DataFileExists(std::string_view name) {
    char path[PathCapacity];
    if (!SavePath(name, path)) return false;
    struct stat status {};
    return lstat(path, &status) == 0;
}

bool FindDataFile(std::string_view name, char (&path)[PathCapacity]) {
    int fd = OpenDataFile(name, path);
    if (fd < 0) return false;
    close(fd);
    return true;
}
