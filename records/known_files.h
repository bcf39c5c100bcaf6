#pragma once
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// What this run loaded and saved: the files, as they were, and the records' text, so
// that a save can tell another program's change from its own and Q can tell unsaved
// records.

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

Fingerprint FingerprintOf(std::string_view bytes);
// target: a path with no link left to follow.
void RememberFile(const char* target, const Fingerprint& print, const Identity& identity);
const KnownFile* FindKnownFile(const char* target);
// True when target is still the file this session last loaded or saved there, as it was.
bool StillAsKnown(const char* target);
// The records' text as last loaded or saved.
void RememberRecords(std::string text);

// Which file the records in memory were loaded from when it ended early (cut short:
// LoadStatus::EndedEarly), so that a save over it can ask first. Set by the load,
// forgotten by the next load, by a save that writes that file, and by ForgetLoadedFile.
void NoteFileEndedEarly(const char* target, std::string_view where);
void NoteFileSaved(const char* target);

// True when the records in memory were loaded from a file that ended early, and a save
// of name (the file SaveRecordsFile writes for it: SavePath, links followed) would write
// that very file, however the name reached it. where then tells
// where the file stopped, as words that follow "it ends early, ": "before the day
// types", "after 3 of 26 cycle starts". False, where untouched, for any other file, for
// records that did not come from a file cut short, and once a save has written it.
bool LoadedFileEndedEarly(std::string_view name, std::string& where);

// The file the records in memory were read from, as the load found it (cycles.DAT for
// the name cycles, deeper/cyclesfile.DAT for deeper/cyclesfile), and the name that load
// was given, in the file system's spelling: where a save that names no other file goes.
// Set after a load that read records, forgotten by ForgetLoadedFile.
void NoteFileLoaded(std::string_view name, std::string_view path);
// That path; empty when the records in memory were read from no file.
const std::string& LoadedFilePath();
// True when name is the very name that load was given.
bool IsLoadedName(std::string_view name);

// The records in memory no longer stand for the file last loaded: new records begin
// (typed afresh, the sample, an import). Forgets the file they were read from, which
// file ended early and the text that followed its last section, so that none of them
// reaches another file.
void ForgetLoadedFile();
