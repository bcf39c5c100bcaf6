/*
 * Loads and saves the records as whole files, plain or encrypted, and tells whether a file on disk
 * is still the one last seen. A load empties the store, reads the file through a source that
 * hashes each byte as it passes, and leaves the file's fingerprint and the records' text with
 * records/known_files.h. A save writes the records' text, sealed where the target calls for it,
 * and renews both. CheckBeforeSave compares the disk with that fingerprint. A caller that changes
 * a file takes LockForChange before it reads, so that no other writer comes between its load and
 * its save.
 */
#include "records/record_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "core/retry_io.h"
#include "core/store.h"
#include "records/age_file.h"
#include "records/change_history.h"
#include "records/data_file_name.h"
#include "records/folder_lock.h"
#include "records/known_files.h"
#include "records/record_text.h"
#include "records/safe_save.h"

namespace {
// Past this a file is not read to its end only to be fingerprinted; it then counts as
// changed, which asks a question too many rather than one too few.
constexpr std::uint64_t LongestFingerprinted = 64u << 20;

// Reads a descriptor and fingerprints the bytes on the way, so that the hash describes the very
// bytes the reader was given. The descriptor stays the caller's to close.
class FileSource : public ByteSource {
public:
    explicit FileSource(int fd) : fd_(fd) {}
    long Read(char* into, size_t size) override {
        ssize_t got = ReadRetrying(fd_, into, size);
        if (got > 0) print_.Add(into, static_cast<size_t>(got));
        // A fingerprint that is not complete equals no other, not even itself, so a file that
        // failed midway can never pass as unchanged.
        if (got < 0) print_.complete = false;
        return static_cast<long>(got);
    }
    // Reads on to the end, so that the fingerprint covers the whole file however much
    // of it the reader wanted.
    const Fingerprint& Finish() {
        char rest[4096];
        // A file of exactly 64 MiB is still read to its end and stays complete; one byte more
        // takes the size past the limit and ends the loop.
        while (print_.complete && print_.size <= LongestFingerprinted && Read(rest, sizeof rest) > 0) {
        }
        if (print_.size > LongestFingerprinted) print_.complete = false;
        return print_;
    }

private:
    int fd_;
    Fingerprint print_;
};

// The bytes already read to tell an encrypted file from a plain one, then the rest.
class AfterPeek : public ByteSource {
public:
    // Only a view of the peeked bytes is kept: the string behind it must outlive this object and
    // stay unchanged.
    AfterPeek(std::string_view peeked, ByteSource& rest) : peeked_(peeked), rest_(rest) {}
    long Read(char* into, size_t size) override {
        if (peeked_.empty()) return rest_.Read(into, size);
        // A read never joins the two parts. With 30 bytes peeked and 8192 asked for, the first
        // read returns 30 and the next one goes to the rest, so a short count does not mean the
        // end.
        size_t count = size < peeked_.size() ? size : peeked_.size();
        std::memcpy(into, peeked_.data(), count);
        peeked_.remove_prefix(count);
        return static_cast<long>(count);
    }

private:
    std::string_view peeked_;
    ByteSource& rest_;
};

// An encrypted data file is read whole before it is opened; past this it is no data file.
constexpr size_t LongestSealedFile = 64u << 20;

// Reads up to size bytes, fewer only at the end or on a failure (then false).
bool ReadUpTo(ByteSource& source, std::string& bytes, size_t size) {
    char buffer[8192];
    while (bytes.size() < size) {
        size_t want = size - bytes.size() < sizeof buffer ? size - bytes.size() : sizeof buffer;
        long got = source.Read(buffer, want);
        if (got < 0) return false;
        if (got == 0) break;
        bytes.append(buffer, static_cast<size_t>(got));
    }
    return true;
}

}  // namespace

// Writes the plain text whatever file the records came from; the sealing is done in
// SaveRecordsFile only.
bool WriteRecords(int fd) { return WriteAll(fd, RecordsText()); }

SaveResult SaveRecordsFile(std::string_view name, SaveMode mode) {
    SaveResult result;
    if (!SavePath(name, result.path)) return NameTooLong(name);
    char target[PathCapacity];
    if (int error = FollowLinks(result.path, target); error != 0) return Failure(result, error);
    // The note is dropped with the refusal, or the next save would take this change for its own.
    if (IsHistoryName(target)) {
        ForgetNotedChange();
        result.keptProblem = "that name is kept for the history of a data file's changes";
        return Failure(result, EINVAL, SaveProblem::NotKept);
    }
    // Taken once, so that the text written and the text remembered as saved are the same.
    const std::string text = RecordsText();
    // The bytes on their way to the disk are encrypted ones when the records came from an
    // encrypted file: the temporary file and any copy of old bytes hold nothing plain.
    std::string bytes;
    if (!SealRecordText(target, text, bytes, result.sealProblem)) return Failure(result, EINVAL, SaveProblem::Unsealable);
    Identity written;
    // A change noted by its maker keeps what it replaces, for undo.
    std::optional<ChangeKeeper> keeper;
    if (ChangeNoted()) keeper.emplace(bytes);
    result = SaveBytes(result, target, bytes, mode, false, written, keeper ? &*keeper : nullptr);
    ForgetNotedChange();
    // After a failed save the remembered text and fingerprint stay as they were, so the records
    // still count as unsaved.
    if (!result.saved) return result;
    // The fingerprint is of the bytes on disk, encrypted or not, as CheckBeforeSave hashes those;
    // the records are remembered as plain text, which RecordsUnsaved compares with.
    RememberFile(target, FingerprintOf(bytes), written);
    RememberRecords(text);
    NoteFileSaved(target);
    return result;
}

// Resolves the name by the same steps as SaveRecordsFile, so the folder locked is that of the file
// a link leads to, not that of the link. The lock lasts as long as the caller's object holds it.
// Returns 0 or an errno.
int LockForChange(std::string_view name, FolderLock& lock) {
    char path[PathCapacity];
    char target[PathCapacity];
    if (!SavePath(name, path)) return ENAMETOOLONG;
    if (int error = FollowLinks(path, target); error != 0) return error;
    return lock.Take(target);
}

// Everything known of the previous file is forgotten before the new one is looked for, so a load
// that finds nothing leaves an empty store and not the old records under a new name.
LoadResult LoadRecordsFile(std::string_view name) {
    ClearData();
    ForgetLoadedFile();
    ForgetRecordsSeal();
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
    // Taken before the first byte is read: a write during the load then leaves an identity that no
    // longer matches. If fstat fails the identity stays unknown and matches nothing.
    if (fstat(fd, &status) == 0) identity = Identity::Of(status);
    FileSource source(fd);
    std::string peeked;
    // The two lengths together are enough to recognise either kind of start. A shorter file just
    // yields fewer bytes.
    const bool peekRead = ReadUpTo(source, peeked, AgeVersionLine.size() + AgeArmorBegin.size());
    ReadReport report;
    LoadStatus sealed = LoadStatus::Loaded;
    if (peekRead && (IsAgeFile(peeked) || IsArmoredAgeFile(peeked))) {
        std::string bytes = peeked;
        // One byte past the limit is asked for, since that byte alone tells a file that is too
        // long from one that fits exactly.
        if (!ReadUpTo(source, bytes, LongestSealedFile + 1)) {
            report.outcome = LoadOutcome::ReadFailed;
        } else if (bytes.size() > LongestSealedFile) {
            sealed = LoadStatus::Damaged;
        } else {
            std::string text;
            OpenResult decrypted = OpenRecordBytes(opened, bytes, text);
            sealed = LoadStatusOf(decrypted.status);
            result.problem = decrypted.problem;
            if (sealed == LoadStatus::Loaded) report = ReadRecordsText(text);
            // The decrypted text is wiped whether or not it could be read as records.
            WipeString(text);
        }
    } else {
        AfterPeek whole(peeked, source);
        report = peekRead ? ReadRecords(whole) : ReadReport{LoadOutcome::ReadFailed, 0, "", {}};
    }
    // Must come before the close: the reader may have stopped early, and the rest of the file
    // still has to go into the fingerprint.
    const Fingerprint& print = source.Finish();
    close(fd);
    char target[PathCapacity];
    const bool followed = FollowLinks(opened, target) == 0;
    if (followed) RememberFile(target, print, identity);
    // Also after skipped lines or an early end, what was read is the state to compare with, so a
    // load by itself leaves nothing unsaved.
    RememberRecords(RecordsText());
    result.skipped = report.skipped;
    result.notes = std::move(report.notes);
    result.fileError = 0;
    result.path = opened;
    switch (report.outcome) {
        case LoadOutcome::Clean:
            result.outcome = LoadStatus::Loaded;
            break;
        case LoadOutcome::LinesSkipped:
            result.outcome = LoadStatus::LinesSkipped;
            break;
        case LoadOutcome::NotDataFile:
            result.outcome = LoadStatus::NotDataFile;
            break;
        case LoadOutcome::ReadFailed:
            result.outcome = LoadStatus::ReadFailed;
            break;
        case LoadOutcome::EndedEarly:
            result.outcome = LoadStatus::EndedEarly;
            result.endsEarly = report.endsEarly;
            if (followed) NoteFileEndedEarly(target, report.endsEarly);
            break;
    }
    // The report says nothing useful about a file that was not opened, so the status of the seal
    // replaces the outcome set above, and the store is left empty with no seal or trailing text to
    // reach a later save.
    if (sealed != LoadStatus::Loaded) {
        ClearData();
        ForgetTextAfterRecords();
        ForgetRecordsSeal();
        RememberRecords(RecordsText());
        result.outcome = sealed;
    }
    return result;
}

DiskCheck CheckBeforeSave(std::string_view name) {
    DiskCheck check;
    char target[PathCapacity];
    // A name the save cannot use: the save itself tells why.
    if (!SavePath(name, check.path) || FollowLinks(check.path, target) != 0) return check;
    struct stat status {};
    if (lstat(target, &status) != 0) return check;
    const KnownFile* known = FindKnownFile(target);
    if (known == nullptr) {
        check.state = DiskState::NotSeen;
        return check;
    }
    // Assumed from here on, so each early return below errs towards asking the user; only an equal
    // fingerprint clears it.
    check.state = DiskState::Changed;
    // A different size settles it without reading the file. Times are not looked at: a file
    // rewritten with the same bytes counts as unchanged.
    if (!S_ISREG(status.st_mode) || static_cast<std::uint64_t>(status.st_size) != known->print.size) return check;
    int fd = OpenRegularFile(target);
    if (fd < 0) return check;
    FileSource source(fd);
    const Fingerprint& now = source.Finish();
    close(fd);
    if (now == known->print) check.state = DiskState::Unchanged;
    return check;
}

// Returns 0 or the error, and text is empty after any failure. A file of exactly limit bytes is
// still taken.
int ReadTextFile(std::string_view path, std::string& text, size_t limit) {
    text.clear();
    char name[PathCapacity];
    // A zero byte inside the path would end the C string early and open another file. The longest
    // path taken is 4095 bytes, which leaves room for the terminator; an empty one gets the same
    // error.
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
            // Kept before close, which may set errno itself.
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

// The words are made to follow the file's name, and 0 gives none.
std::string FileProblemText(int error) {
    switch (error) {
        case 0:
            return "";
        case ENOENT:
            return "no such file";
        case EISDIR:
            return "is a folder";
        case EACCES:
            return "cannot be read: permission denied";
        case NotARegularFile:
            return "is not a regular file";
        default:
            return std::strerror(error);
    }
}
