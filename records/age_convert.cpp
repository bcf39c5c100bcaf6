#include "records/age_convert.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>

#include "records/age_file.h"
#include "records/change_history.h"
#include "records/age_secret.h"
#include "records/data_file_name.h"
#include "records/folder_lock.h"
#include "records/known_files.h"
#include "records/record_text.h"
#include "records/safe_save.h"

namespace {
// The file NAME under its folder's lock, its bytes read and the file remembered as read,
// so that the save replaces only that very file.
bool ReadUnderLock(std::string_view name, FolderLock& lock, ConvertResult& result, char (&target)[PathCapacity],
                   std::string& bytes) {
    char path[PathCapacity];
    if (!FindDataFile(name, path)) {
        LookedFor looked;
        char opened[PathCapacity];
        int fd = OpenDataFile(name, opened, &looked);
        if (fd >= 0) close(fd);
        result.problem = ConvertProblem::NotFound;
        result.fileError = looked.error;
        result.opened.fileError = looked.error;
        result.opened.path = looked.path;
        result.opened.tried = looked.tried;
        return false;
    }
    result.path = path;
    // The file was found: why it cannot be read is told of it by name, never as a file
    // that is not there.
    auto unreadable = [&](int error, const char* at) {
        result.problem = ConvertProblem::NotFound;
        result.fileError = error;
        result.opened.fileError = error;
        result.opened.path = at;
        result.opened.tried = at;
        return false;
    };
    if (int error = FollowLinks(path, target); error != 0) return unreadable(error, path);
    if (int error = lock.Take(target); error != 0) {
        result.problem = ConvertProblem::Busy;
        result.lockError = error;
        return false;
    }
    struct stat status {};
    if (int error = ReadTextFile(target, bytes, LongestDataFile); error != 0 || lstat(target, &status) != 0)
        return unreadable(error != 0 ? error : errno, target);
    RememberFile(target, FingerprintOf(bytes), Identity::Of(status));
    return true;
}

// The report serves only for this verdict. What gets saved is the bytes themselves, not records
// written out again, so nothing the reader skips is lost.
bool IsDataFileText(std::string_view text) {
    ReadReport report = ReadRecordsText(text);
    return report.outcome != LoadOutcome::NotDataFile && report.outcome != LoadOutcome::ReadFailed;
}

// keeper: what keeps the bytes replaced, for undo; none for a change taken back.
bool SaveConverted(const char* target, std::string_view bytes, ConvertResult& result, ReplacedKeeper* keeper) {
    SaveResult save;
    Identity written;
    std::snprintf(save.path, sizeof save.path, "%s", target);
    result.save = SaveBytes(save, target, bytes, SaveMode::ReplaceAsLoaded, false, written, keeper);
    if (!result.save.saved) {
        result.problem = ConvertProblem::Save;
        return false;
    }
    RememberFile(target, FingerprintOf(bytes), written);
    return true;
}

// What keeps the bytes a conversion replaces, when its maker noted the change; the note
// is spent by the conversion either way.
class Kept {
public:
    explicit Kept(std::string_view bytes) {
        if (ChangeNoted()) keeper_.emplace(bytes);
        ForgetNotedChange();
    }
    ChangeKeeper* keeper() { return keeper_ ? &*keeper_ : nullptr; }

private:
    std::optional<ChangeKeeper> keeper_;
};

// Reads a plain data file for encryption; false with the problem set.
bool ReadPlain(std::string_view name, FolderLock& lock, ConvertResult& result, char (&target)[PathCapacity],
               std::string& bytes) {
    // Must precede the read, which brings plain records into memory. Decryption gets the same from
    // OpenRecordBytes.
    KeepSecretsInMemory();
    if (!ReadUnderLock(name, lock, result, target, bytes)) return false;
    // Asked before the text is parsed, so that an encrypted file is named as such and not sealed a
    // second time.
    if (IsAgeFile(bytes) || IsArmoredAgeFile(bytes)) {
        result.problem = ConvertProblem::AlreadySealed;
        return false;
    }
    if (!IsDataFileText(bytes)) {
        result.problem = ConvertProblem::NotDataFile;
        return false;
    }
    return true;
}
}  // namespace

ConvertResult EncryptToRecipients(std::string_view name, const std::vector<X25519Public>& recipients) {
    ConvertResult result;
    FolderLock lock;
    char target[PathCapacity];
    std::string bytes;
    const WipedAtEnd wiped(bytes);
    if (!ReadPlain(name, lock, result, target, bytes)) return result;
    AgeSeal seal;
    if (!AgeSealToRecipients(recipients, seal)) {
        result.problem = ConvertProblem::Recipients;
        result.detail = "a key cannot be encrypted to";
        return result;
    }
    std::string list = "# Who can read " + std::string(LeafOf(target)) +
                       ": Lunavue encrypts to these keys at every save (age -R reads this file too).\n";
    for (const X25519Public& recipient : recipients) list += RecipientText(recipient) + "\n";
    // The data file first: a save refused there (a read-only file) leaves no recipients
    // file for records that were never encrypted. The folder's lock keeps other saves out
    // until both are written.
    KnowSeal(seal);
    const std::string sealed = AgeEncrypt(bytes, seal);
    Kept kept(sealed);
    if (!SaveConverted(target, sealed, result, kept.keeper())) return result;
    result.recipientsPath = std::string(target) + std::string(RecipientsSuffix);
    SaveResult listSave = SaveTextFile(result.recipientsPath, list);
    if (!listSave.saved) {
        result.problem = ConvertProblem::Recipients;
        result.detail = result.recipientsPath + " could not be written: " + SaveProblemText(listSave);
        ConvertResult back;
        if (!SaveConverted(target, bytes, back, nullptr)) {
            result.leftEncrypted = true;
            result.save = back.save;
        } else if (kept.keeper() != nullptr) {
            kept.keeper()->Abandon();  // the file is as it was: nothing to undo
        }
    }
    return result;
}

ConvertResult EncryptWithPassphrase(std::string_view name, std::string_view passphrase) {
    ConvertResult result;
    FolderLock lock;
    char target[PathCapacity];
    std::string bytes;
    const WipedAtEnd wiped(bytes);
    if (!ReadPlain(name, lock, result, target, bytes)) return result;
    AgeSeal seal;
    if (AgeSealToPassphrase(passphrase, AgeWriteWorkFactor, seal)) {
        KnowSeal(seal);
        const std::string sealed = AgeEncrypt(bytes, seal);
        Kept kept(sealed);
        SaveConverted(target, sealed, result, kept.keeper());
    } else {
        result.problem = ConvertProblem::NoMemory;  // the only failure at age's own work factor
        result.workFactor = AgeWriteWorkFactor;
    }
    return result;
}

ConvertResult DecryptDataFile(std::string_view name) {
    ConvertResult result;
    FolderLock lock;
    char target[PathCapacity];
    std::string bytes;
    if (!ReadUnderLock(name, lock, result, target, bytes)) return result;
    if (!IsAgeFile(bytes) && !IsArmoredAgeFile(bytes)) {
        result.problem = ConvertProblem::NotSealed;
        return result;
    }
    std::string text;
    const WipedAtEnd wiped(text);
    OpenResult opened = OpenRecordBytes(target, bytes, text);
    ForgetRecordsSeal();
    if (opened.status != OpenStatus::Decrypted) {
        result.problem = ConvertProblem::NotOpened;
        result.opened.path = target;
        result.opened.problem = opened.problem;
        result.opened.outcome = LoadStatusOf(opened.status);
        return result;
    }
    if (!IsDataFileText(text)) {
        result.problem = ConvertProblem::NotDataFile;
        return result;
    }
    Kept kept(text);
    SaveConverted(target, text, result, kept.keeper());
    return result;
}
