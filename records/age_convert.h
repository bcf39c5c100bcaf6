#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "records/age_format.h"
#include "records/record_file.h"

// A data file turned encrypted or plain where it stands, its bytes kept exactly (records
// outside the 24 months included): under the lock of its folder and by the safe save,
// so that the file is only ever the old bytes or the new ones whole.

// As long as a data file to encrypt or decrypt may be: 64 MiB. A longer one is refused
// with opened.fileError EFBIG.
constexpr size_t LongestDataFile = 64u << 20;

enum class ConvertProblem {
    None,
    NotFound,      // no data file of that name, or it could not be read; opened.fileError tells why
    NotDataFile,   // the plain text is no Lunavue data file
    AlreadySealed, // encrypt of a file that is encrypted already
    NotSealed,     // decrypt of a plain file
    NotOpened,     // decrypt: the file could not be opened; opened tells why
    Recipients,    // the recipients could not be written or read; detail says why
    Save,          // the safe save failed; save tells why
    Busy,          // the folder's lock: lockError tells why
    NoMemory,      // encrypt: scrypt could not have the memory of workFactor
};

struct ConvertResult {
    ConvertProblem problem = ConvertProblem::None;
    std::string path;  // the data file
    int fileError = 0;
    int lockError = 0;
    LoadResult opened;
    SaveResult save;
    std::string detail;
    std::string recipientsPath;  // where the recipients were kept, for an encryption to keys
    int workFactor = 0;          // for NoMemory
    // Recipients: the file stayed encrypted, as its plain bytes could not be written back;
    // save tells why.
    bool leftEncrypted = false;
};

// Encrypts the data file NAME to recipients, keeping their public keys in the
// recipients file beside it (NAME.DAT.recipients), which is written once the encrypted
// file is saved. Should it fail, the plain bytes are written back: a failed encryption
// leaves neither an encrypted file nor a recipients file of its own behind.
ConvertResult EncryptToRecipients(std::string_view name, const std::vector<X25519Public>& recipients);
// Encrypts the data file NAME with a passphrase, at the work factor age writes.
ConvertResult EncryptWithPassphrase(std::string_view name, std::string_view passphrase);
// Writes the plain text of the encrypted data file NAME in its place.
ConvertResult DecryptDataFile(std::string_view name);
