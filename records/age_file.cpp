#include "records/age_file.h"

#include <sys/prctl.h>
#include <sys/resource.h>

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "core/retry_io.h"
#include "records/data_file_name.h"
#include "records/record_file.h"

namespace {
// A key file or a recipients file is a few lines; anything far longer is no such file.
constexpr size_t LongestKeyFile = 1 << 20;

PassphrasePrompt passphrasePrompt = nullptr;
std::string identityFile;

// The seal of the records in memory, from the encrypted file they were loaded from.
std::unique_ptr<AgeSeal> recordsSeal;

// The last encrypted file opened, and its text: a command that reads a file again under
// a second lock gets the same bytes, and neither asks twice nor stretches the
// passphrase twice.
std::string lastSealedBytes;
std::string lastIdentityFile;  // the key file named when it was opened
std::string lastPlainText;
std::unique_ptr<AgeSeal> lastSeal;

void CopySeal(const AgeSeal& from, AgeSeal& to) {
    to.kind = from.kind;
    to.fileKey.Assign(from.fileKey.View());
    to.header = from.header;
    to.workFactor = from.workFactor;
}

// The seals this run has opened or made, by their headers: a file written under one of
// them (a history of changes sealed as its data file was) opens without a second scrypt
// or key, and is sealed again for the same readers.
constexpr size_t MostSealsKnown = 8;
std::vector<std::unique_ptr<AgeSeal>> knownSeals;
}  // namespace

void KnowSeal(const AgeSeal& seal) {
    if (seal.header.empty()) return;
    for (const auto& known : knownSeals)
        if (known->header == seal.header) return;
    if (knownSeals.size() >= MostSealsKnown) knownSeals.erase(knownSeals.begin());
    knownSeals.push_back(std::make_unique<AgeSeal>());
    CopySeal(seal, *knownSeals.back());
}

namespace {
const AgeSeal* KnownSealOf(std::string_view file) {
    const size_t length = AgeHeaderLength(file);
    if (length == 0) return nullptr;
    for (const auto& known : knownSeals)
        if (known->header == file.substr(0, length)) return known.get();
    return nullptr;
}

// A key file's name and why it could not be read. FileProblemText's words that go on
// from the name ("is a folder") follow it after a blank; "no such file" and the system's
// own words follow a colon.
std::string NamedFileProblem(const std::string& path, int error) {
    if (error == EFBIG) return path + " is far too large for a file of keys";
    const bool goesOn = error == EISDIR || error == EACCES || error == NotARegularFile;
    return path + (goesOn ? " " : ": ") + FileProblemText(error);
}

std::string IdentityFileName() {
    if (!identityFile.empty()) return identityFile;
    const char* named = std::getenv("LUNAVUE_IDENTITY");
    return named != nullptr ? named : "";
}

// The identities of the key file, if one is named; false with the problem in words when
// one is named and cannot be used.
bool ReadIdentities(IdentityList& identities, std::string& problem) {
    const std::string path = IdentityFileName();
    if (path.empty()) return true;
    std::string text;
    if (int error = ReadTextFile(path, text, LongestKeyFile); error != 0) {
        problem = "the key file " + NamedFileProblem(path, error);
        return false;
    }
    int badLine = 0;
    bool parsed = ParseIdentityFile(text, identities, badLine);
    WipeString(text);
    if (parsed) return true;
    identities.clear();
    problem = badLine > 0 ? "line " + std::to_string(badLine) + " of the key file " + path +
                                " is not an age secret key (AGE-SECRET-KEY-1...)"
                          : "the key file " + path + " holds no key";
    return false;
}

OpenStatus StatusOf(AgeStatus status) {
    switch (status) {
        case AgeStatus::Decrypted: return OpenStatus::Decrypted;
        case AgeStatus::Armored: return OpenStatus::Armored;
        case AgeStatus::NoIdentity: return OpenStatus::NoKey;
        case AgeStatus::NoPassphrase: return OpenStatus::NoPassphrase;
        case AgeStatus::NoMatch: return OpenStatus::WrongKey;
        case AgeStatus::NoMemory: return OpenStatus::NoMemory;
        case AgeStatus::HeaderFailure:
        case AgeStatus::HmacFailure:
        case AgeStatus::PayloadFailure: break;
    }
    return OpenStatus::Damaged;
}
}  // namespace

LoadStatus LoadStatusOf(OpenStatus status) {
    switch (status) {
        case OpenStatus::WrongKey: return LoadStatus::WrongKey;
        case OpenStatus::NoKey: return LoadStatus::NoKey;
        case OpenStatus::NoPassphrase: return LoadStatus::NoPassphrase;
        case OpenStatus::KeyFileBad:
        case OpenStatus::NoMemory: return LoadStatus::KeyFileBad;
        case OpenStatus::Armored: return LoadStatus::Armored;
        case OpenStatus::Damaged: return LoadStatus::Damaged;
        case OpenStatus::Plain:
        case OpenStatus::Decrypted: break;
    }
    return LoadStatus::Loaded;
}

std::string ScryptMemoryText(std::string_view doing, int workFactor) {
    const unsigned long long bytes = ScryptMemoryBytes(workFactor);
    const bool mebibytes = bytes >= (1ull << 20);
    return "needs more memory than can be had to " + std::string(doing) + ": scrypt work factor " +
           std::to_string(workFactor) + ", " + std::to_string(mebibytes ? bytes >> 20 : bytes >> 10) +
           (mebibytes ? " MiB" : " KiB");
}

void SetPassphrasePrompt(PassphrasePrompt prompt) { passphrasePrompt = prompt; }

bool AskPassphrase(std::string_view name, bool twice, SecretBytes& passphrase) {
    return passphrasePrompt != nullptr && passphrasePrompt(name, twice, passphrase) && passphrase.size() > 0;
}

void SetIdentityFile(std::string_view path) { identityFile = path; }

void KeepSecretsInMemory() {
    (void)prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    struct rlimit none {0, 0};
    (void)setrlimit(RLIMIT_CORE, &none);
}

void ForgetRecordsSeal() { recordsSeal.reset(); }

bool RecordsSealed() { return recordsSeal != nullptr; }

namespace {
// Decrypts an age file with the key file or the passphrase asked for name; text is wiped
// unless it opened.
OpenResult DecryptWithKeys(std::string_view name, std::string_view bytes, std::string& text, AgeSeal& seal) {
    OpenResult result;
    IdentityList identities;
    std::string keyProblem;
    const bool identitiesRead = ReadIdentities(identities, keyProblem);
    AgeKeys keys;
    keys.identities = &identities;
    keys.askPassphrase = [name](SecretBytes& passphrase) { return AskPassphrase(name, false, passphrase); };
    result.status = StatusOf(AgeDecrypt(bytes, keys, text, seal));
    if (result.status == OpenStatus::NoKey && !identitiesRead) {
        result.status = OpenStatus::KeyFileBad;
        result.problem = keyProblem;
    }
    if (result.status == OpenStatus::NoMemory) result.problem = "it " + ScryptMemoryText("open", seal.workFactor);
    if (result.status != OpenStatus::Decrypted) WipeString(text);
    return result;
}
}  // namespace

OpenResult OpenRecordBytes(std::string_view name, std::string_view bytes, std::string& text) {
    OpenResult result;
    recordsSeal.reset();
    if (!IsAgeFile(bytes) && !IsArmoredAgeFile(bytes)) {
        text.assign(bytes);
        return result;
    }
    KeepSecretsInMemory();
    if (lastSeal != nullptr && bytes == lastSealedBytes && IdentityFileName() == lastIdentityFile) {
        text = lastPlainText;
        recordsSeal = std::make_unique<AgeSeal>();
        CopySeal(*lastSeal, *recordsSeal);
        result.status = OpenStatus::Decrypted;
        return result;
    }
    auto seal = std::make_unique<AgeSeal>();
    result = DecryptWithKeys(name, bytes, text, *seal);
    if (result.status != OpenStatus::Decrypted) return result;
    WipeString(lastPlainText);
    lastSealedBytes.assign(bytes);
    lastIdentityFile = IdentityFileName();
    lastPlainText = text;
    lastSeal = std::make_unique<AgeSeal>();
    CopySeal(*seal, *lastSeal);
    KnowSeal(*seal);
    recordsSeal = std::move(seal);
    return result;
}

OpenResult OpenSealedText(std::string_view name, std::string_view bytes, std::string& text) {
    OpenResult result;
    if (!IsAgeFile(bytes) && !IsArmoredAgeFile(bytes)) {
        text.assign(bytes);
        return result;
    }
    KeepSecretsInMemory();
    if (const AgeSeal* known = KnownSealOf(bytes)) {
        result.status = StatusOf(AgeDecryptUnderSeal(bytes, *known, text));
        return result;
    }
    AgeSeal seal;
    result = DecryptWithKeys(name, bytes, text, seal);
    if (result.status != OpenStatus::Decrypted) return result;
    KnowSeal(seal);
    return result;
}

bool SealLike(std::string_view name, std::string_view like, std::string_view plain, std::string& sealed) {
    if (KnownSealOf(like) == nullptr) {
        std::string opened;
        const WipedAtEnd wiped(opened);
        if (OpenSealedText(name, like, opened).status != OpenStatus::Decrypted) return false;
    }
    const AgeSeal* known = KnownSealOf(like);
    if (known == nullptr) return false;
    sealed = AgeEncrypt(plain, *known);
    return true;
}

bool ReadRecipientsFile(const std::string& path, std::vector<X25519Public>& recipients, std::string& problem) {
    std::string text;
    if (int error = ReadTextFile(path, text, LongestKeyFile); error != 0) {
        problem = NamedFileProblem(path, error);
        return false;
    }
    int badLine = 0;
    if (ParseRecipientsFile(text, recipients, badLine)) return true;
    problem = badLine > 0 ? "line " + std::to_string(badLine) + " of " + path + " is not an age public key (age1...)"
                          : path + " holds no key";
    return false;
}

namespace {
// True when the file at target begins as an age file (binary or armored).
bool IsSealedOnDisk(const char* target) {
    std::string start;
    int fd = OpenRegularFile(target);
    if (fd < 0) return false;
    char buffer[64];
    ssize_t got = ReadRetrying(fd, buffer, sizeof buffer);
    close(fd);
    if (got > 0) start.assign(buffer, static_cast<size_t>(got));
    return IsAgeFile(start) || IsArmoredAgeFile(start);
}

// The text encrypted to the keys of the recipients file at listPath, when there is one.
enum class ListSeal { None, Sealed, Failed };
ListSeal SealToList(const std::string& listPath, std::string_view text, std::string& bytes, std::string& problem) {
    std::string unused;
    if (ReadTextFile(listPath, unused, LongestKeyFile) == ENOENT) return ListSeal::None;
    std::vector<X25519Public> recipients;
    if (!ReadRecipientsFile(listPath, recipients, problem)) return ListSeal::Failed;
    AgeSeal fresh;
    if (!AgeSealToRecipients(recipients, fresh)) {
        problem = "a key of " + listPath + " cannot be encrypted to";
        return ListSeal::Failed;
    }
    bytes = AgeEncrypt(text, fresh);
    KnowSeal(fresh);  // what is written for the same readers beside it is sealed by it too
    return ListSeal::Sealed;
}
}  // namespace

bool SealRecordText(const char* target, std::string_view text, std::string& bytes, std::string& problem) {
    const std::string listPath = std::string(target) + std::string(RecipientsSuffix);
    if (recordsSeal == nullptr) {
        // Records from elsewhere (a new file, an import) over an encrypted file stay
        // encrypted for its recipients; over a passphrase file they are not saved, as
        // there is no passphrase to give them.
        if (!IsSealedOnDisk(target)) {
            bytes.assign(text);
            return true;
        }
        ListSeal sealed = SealToList(listPath, text, bytes, problem);
        if (sealed == ListSeal::None)
            problem = "it is encrypted, and these records are not: load it first, or lunavue decrypt it";
        return sealed == ListSeal::Sealed;
    }
    if (recordsSeal->kind == AgeSealKind::Recipients) {
        ListSeal sealed = SealToList(listPath, text, bytes, problem);
        if (sealed != ListSeal::None) return sealed == ListSeal::Sealed;
    }
    bytes = AgeEncrypt(text, *recordsSeal);
    KnowSeal(*recordsSeal);
    return true;
}
