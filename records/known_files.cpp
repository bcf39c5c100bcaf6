#include "records/known_files.h"

#include <stdlib.h>

#include <cstdlib>
#include <vector>

#include "core/store.h"
#include "records/data_file_name.h"
#include "records/file_path.h"
#include "records/record_file.h"
#include "records/record_text.h"

namespace {
std::vector<KnownFile> knownFiles;

// The records as last loaded or saved, in the file's own text; what Q compares with.
// Compared rather than marked by the editors: a mark that one editor forgets is a lost
// record, and an edit undone again leaves nothing to lose.
std::string lastRecordsText;
bool recordsTextKnown = false;

// The file the records in memory were read from, and the name that found it.
std::string loadedPath;
std::string loadedName;

// The file the records in memory came from, when it ended early, and where it did.
std::string endedEarlyKey;
std::string endedEarlyWhere;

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
}  // namespace

void RememberRecords(std::string text) {
    lastRecordsText = std::move(text);
    recordsTextKnown = true;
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
    // Another name of a file known (a hard link to it) is that file, as long as the
    // name it was known by still leads to it: a removed file's number may be given to
    // a new one.
    struct stat status {};
    if (lstat(target, &status) != 0 || !S_ISREG(status.st_mode)) return nullptr;
    for (const KnownFile& known : knownFiles) {
        struct stat there {};
        if (lstat(known.key.c_str(), &there) == 0 && there.st_dev == status.st_dev && there.st_ino == status.st_ino)
            return &known;
    }
    return nullptr;
}

Fingerprint FingerprintOf(std::string_view bytes) {
    Fingerprint print;
    print.Add(bytes.data(), bytes.size());
    return print;
}

bool StillAsKnown(const char* target) {
    const KnownFile* known = FindKnownFile(target);
    struct stat status {};
    return known != nullptr && lstat(target, &status) == 0 && Identity::Of(status) == known->identity;
}

bool RecordsUnsaved() {
    if (!Data.HaveCycleData) return false;  // without a tagged start there is nothing a save could keep
    return !recordsTextKnown || RecordsText() != lastRecordsText;
}

void RecordsAgreeWithDisk() { RememberRecords(RecordsText()); }

void NoteFileEndedEarly(const char* target, std::string_view where) {
    endedEarlyKey = KeyOf(target);
    endedEarlyWhere = where;
}

void NoteFileSaved(const char* target) {
    // The file now holds the records whole; a save to another file leaves the mark.
    if (endedEarlyKey.empty() || KeyOf(target) != endedEarlyKey) return;
    endedEarlyKey.clear();
    endedEarlyWhere.clear();
}

bool LoadedFileEndedEarly(std::string_view name, std::string& where) {
    if (endedEarlyKey.empty()) return false;
    char path[PathCapacity];
    char target[PathCapacity];
    if (!SavePath(name, path) || FollowLinks(path, target) != 0) return false;
    if (KeyOf(target) != endedEarlyKey) return false;
    where = endedEarlyWhere;
    return true;
}

void NoteFileLoaded(std::string_view name, std::string_view path) {
    loadedName = name;
    loadedPath = path;
}

const std::string& LoadedFilePath() { return loadedPath; }

bool IsLoadedName(std::string_view name) { return !loadedPath.empty() && name == loadedName; }

void ForgetLoadedFile() {
    loadedPath.clear();
    loadedName.clear();
    endedEarlyKey.clear();
    endedEarlyWhere.clear();
    ForgetTextAfterRecords();
}
