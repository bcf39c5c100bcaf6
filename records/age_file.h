#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "records/age_format.h"
#include "records/record_file.h"

// Data files encrypted at rest in the age format: a layer under the data-file format.
// A load hands it a file's bytes and takes back the plain text; a save hands it the
// plain text and writes what it gives back. Whether records came from an encrypted file
// is known here only: the records of an encrypted file are saved encrypted again, for
// the same readers, whatever name they are saved under.
//
// Who may read a file encrypted to age keys is kept beside it, in NAME.DAT.recipients:
// an age recipients file (one age1... key a line, '#' comments), which age -R reads too.
// A save writes to exactly those keys; where there is no such file the save keeps the
// header it read, so the readers stay the same. A passphrase file keeps its header and
// file key from the load: a save needs no second scrypt, and the passphrase is wiped
// as soon as it has opened the file. Records that came from no encrypted file (a new
// file, an import) saved over an encrypted one are encrypted to its recipients file, and
// refused where it has none: they are never written over it in plain text.

// The recipients file beside a data file.
constexpr std::string_view RecipientsSuffix = ".recipients";

// How a passphrase is asked for, set by the floor that has a terminal: name is the file
// it opens; twice asks for it to be typed again and both to agree. False when it cannot
// be asked (no terminal) or none was given.
using PassphrasePrompt = bool (*)(std::string_view name, bool twice, SecretBytes& passphrase);
void SetPassphrasePrompt(PassphrasePrompt prompt);
bool AskPassphrase(std::string_view name, bool twice, SecretBytes& passphrase);

// The identity file of --identity; without one, LUNAVUE_IDENTITY names it.
void SetIdentityFile(std::string_view path);

enum class OpenStatus {
    Plain,         // not encrypted: the text is the bytes
    Decrypted,
    Armored,       // age's ASCII armor, which is not read
    Damaged,       // cut, altered, or no age file after all
    WrongKey,      // a wrong passphrase, or keys that are not the file's
    NoKey,         // encrypted to keys, and no identity file was given
    NoPassphrase,  // encrypted with a passphrase, and none could be asked for
    KeyFileBad,    // the identity file could not be read or holds no key; problem says why
    NoMemory,      // a passphrase file whose scrypt could not have its memory; problem says how much
};

struct OpenResult {
    OpenStatus status = OpenStatus::Plain;
    std::string problem;  // for KeyFileBad: the file and what is wrong with it; for NoMemory, the memory
};

// A data file's bytes as plain text. name is the file, for the passphrase's prompt. The
// records' seal is set from an encrypted file and cleared by a plain one (and by any
// failure); the process is made undumpable before anything secret is in memory.
OpenResult OpenRecordBytes(std::string_view name, std::string_view bytes, std::string& text);

// The load's words for an encrypted file that did not open; Loaded for Plain and Decrypted.
// NoMemory is told as KeyFileBad is, by its problem: the file could not be opened here,
// and nothing about it or the key is wrong.
LoadStatus LoadStatusOf(OpenStatus status);

// Why scrypt at this work factor could not run, after what asked for it: "needs more
// memory than can be had to open: scrypt work factor 22, 4096 MiB"; doing is what it was
// for ("open", "encrypt").
std::string ScryptMemoryText(std::string_view doing, int workFactor);

// The plain text of an age file that is not the records themselves (the history of a
// data file's changes): opened under a seal this run already knows by its header (no
// key or passphrase asked again), else with the key file or the passphrase as a load
// opens one. Plain bytes are their own text. The records' seal is left as it is.
OpenResult OpenSealedText(std::string_view name, std::string_view bytes, std::string& text);

// Makes a seal known by its header, for OpenSealedText and SealLike: one made by the
// caller (an encryption) rather than opened. Every seal a load opens or a save uses is
// known already.
void KnowSeal(const AgeSeal& seal);

// plain encrypted for the same readers as the age file like: under its header and file
// key, with a fresh payload. A header this run does not know yet is opened first, as
// OpenSealedText opens it (name is the file, for the passphrase's prompt); false when it
// cannot be.
bool SealLike(std::string_view name, std::string_view like, std::string_view plain, std::string& sealed);

// Forgets the records' seal: the next save writes plain text.
void ForgetRecordsSeal();
bool RecordsSealed();

// The bytes a save of the records' text to target writes: the text itself, or the text
// encrypted under the records' seal. False, with problem, when the recipients file beside
// target cannot be used.
bool SealRecordText(const char* target, std::string_view text, std::string& bytes, std::string& problem);

// Reads the recipients file at path: the keys, or false with the problem in words.
bool ReadRecipientsFile(const std::string& path, std::vector<X25519Public>& recipients, std::string& problem);

// Core files and ptrace by the same user are refused for the rest of the run: it holds
// plain records, a passphrase or a key.
void KeepSecretsInMemory();
