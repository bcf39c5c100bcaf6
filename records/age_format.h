#pragma once
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "records/age_secret.h"

// The age file format, version 1 (https://age-encryption.org/v1), for X25519 recipients
// and scrypt passphrases: bytes in, bytes out, no files. The cryptography is libsodium's.

// The first line of every binary age file, and of its ASCII armor.
constexpr std::string_view AgeVersionLine = "age-encryption.org/v1\n";
constexpr std::string_view AgeArmorBegin = "-----BEGIN AGE ENCRYPTED FILE-----";

// The work factor (log2 of scrypt's N) that age writes and that this program writes,
// and the highest it reads: above that a file would take minutes and gigabytes to open.
constexpr int AgeWriteWorkFactor = 18;
constexpr int AgeHighestWorkFactor = 22;

// The memory scrypt takes at a work factor, with age's r = 8: 128 * r * N bytes, so
// 256 MiB at 18 and 4 GiB at 22.
constexpr unsigned long long ScryptMemoryBytes(int workFactor) { return 1024ull << workFactor; }

bool IsAgeFile(std::string_view bytes);
bool IsArmoredAgeFile(std::string_view bytes);

using X25519Public = std::array<unsigned char, X25519KeySize>;

// An X25519 identity (its secret in locked memory) with its public key.
struct X25519Identity {
    SecretBytes secret{X25519KeySize};
    X25519Public recipient{};
};
using IdentityList = std::vector<std::unique_ptr<X25519Identity>>;

// Keys as age-keygen writes them: "age1..." and "AGE-SECRET-KEY-1..." (Bech32).
bool ParseRecipient(std::string_view text, X25519Public& key);
std::string RecipientText(const X25519Public& key);
// Parses one secret key and derives its public key; false when it is none.
bool ParseIdentity(std::string_view text, X25519Identity& identity);
std::string IdentityText(const X25519Identity& identity);
// Makes a new random identity.
void NewIdentity(X25519Identity& identity);

// An identity file as age-keygen writes it, or a recipients file as age -R reads it:
// one key a line, blank lines and lines starting with '#' between them. False with the
// 1-based number of the first line that is no key, or 0 for a file without any key.
bool ParseIdentityFile(std::string_view text, IdentityList& identities, int& badLine);
bool ParseRecipientsFile(std::string_view text, std::vector<X25519Public>& recipients, int& badLine);

// How far a decryption came; the first failure decides.
enum class AgeStatus {
    Decrypted,
    Armored,         // in ASCII armor, which this program does not read
    HeaderFailure,   // the header is not one age writes or reads
    NoIdentity,      // encrypted to recipients, and no identity was given
    NoPassphrase,    // encrypted with a passphrase, and none could be asked for
    NoMatch,         // no stanza opened with the identities or the passphrase given
    NoMemory,        // scrypt could not have the memory of the file's work factor (seal.workFactor)
    HmacFailure,     // a stanza opened but the header's MAC is wrong: it was altered
    PayloadFailure,  // the header is sound; the payload is cut, altered or extended
};

enum class AgeSealKind { Recipients, Passphrase };

// What a decryption learned that a later save needs to keep the file for the same
// readers: the file key and the header as read, so that the same header can go again
// in front of a fresh payload (a new nonce makes a new payload key), and the scrypt work
// factor of a passphrase file. The file key is in locked memory.
struct AgeSeal {
    AgeSealKind kind = AgeSealKind::Recipients;
    SecretBytes fileKey{FileKeySize};
    std::string header;  // up to and including the MAC line's line end
    int workFactor = 0;
};

// What a decryption is given: identities for X25519 stanzas, and a way to ask for a
// passphrase, called only for a file with an scrypt stanza (false when none can be had).
struct AgeKeys {
    const IdentityList* identities = nullptr;
    std::function<bool(SecretBytes& passphrase)> askPassphrase;
    // A file of a higher work factor is refused as a header failure, before anything is
    // asked: a fuzzer keeps each input to milliseconds with it.
    int highestWorkFactor = AgeHighestWorkFactor;
};

// Decrypts a whole file; plain holds the payload only when it decrypted to the end.
AgeStatus AgeDecrypt(std::string_view file, const AgeKeys& keys, std::string& plain, AgeSeal& seal);

// A new file key and a header for it: to each recipient, or to a passphrase with its
// work factor. False only when a recipient list is empty or a key is unusable, or when
// the work factor is out of range or scrypt could not have its memory.
bool AgeSealToRecipients(const std::vector<X25519Public>& recipients, AgeSeal& seal);
bool AgeSealToPassphrase(std::string_view passphrase, int workFactor, AgeSeal& seal);

// How long the header of an age file is, up to and including the MAC line's line end;
// 0 for bytes without a header age reads. Two files with the same header bytes share
// their file key, and so their readers.
size_t AgeHeaderLength(std::string_view file);

// Decrypts a file that begins with the seal's header, with the seal's file key: a file
// written under a seal opened before, without asking for a key or a passphrase again.
// NoMatch for a file with another header.
AgeStatus AgeDecryptUnderSeal(std::string_view file, const AgeSeal& seal, std::string& plain);

// The seal's header and plain encrypted under it with a fresh random nonce.
std::string AgeEncrypt(std::string_view plain, const AgeSeal& seal);

// The pieces of the format that the tests hold against the published test vectors (RFC 5869, BIP 173).
// HKDF-SHA-256 (RFC 5869) of at most 32 bytes, from HMAC-SHA-256.
void HkdfSha256(std::string_view ikm, std::string_view salt, std::string_view info, unsigned char* out, size_t length);
// Bech32 (BIP 173) of 8-bit data under hrp; Decode takes either case, never both.
std::string Bech32Encode(std::string_view hrp, const unsigned char* data, size_t size);
bool Bech32Decode(std::string_view text, std::string& hrp, std::string& data);
