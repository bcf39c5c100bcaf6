/*
 * Reads and writes files in the age v1 format, using libsodium for the cryptography. Opening runs
 * in a fixed order: the header is parsed, a passphrase or an X25519 identity unwraps the file key,
 * the header's MAC is checked under that key, and the payload is decrypted chunk by chunk. What
 * opening learns is left in an AgeSeal, the header text with its file key, which AgeEncrypt needs
 * to write a new payload for the same readers. A seal can also be made afresh, for recipients or
 * for a passphrase. The same file holds the Bech32 text form of keys, the parsing of key files,
 * and the buffers that wipe secrets.
 */
#include "records/age_format.h"

#include <sodium.h>

#include <cstdint>
#include <cstring>

namespace {
constexpr std::string_view X25519Label = "age-encryption.org/v1/X25519";
constexpr std::string_view ScryptLabel = "age-encryption.org/v1/scrypt";
constexpr std::string_view RecipientHrp = "age";
// Kept in lower case because Bech32Decode folds its input before the prefix is compared;
// IdentityText raises the finished text to capitals.
constexpr std::string_view IdentityHrp = "age-secret-key-";
constexpr size_t StanzaLineColumns = 64;
// 16 bytes of key and a 16-byte tag make 32, which is 43 base64 characters and so fits one stanza
// line.
constexpr size_t WrappedKeySize = FileKeySize + crypto_aead_chacha20poly1305_ietf_ABYTES;
constexpr size_t ScryptSaltSize = 16;
constexpr size_t PayloadNonceSize = 16;
constexpr size_t MacSize = crypto_auth_hmacsha256_BYTES;
constexpr size_t ChunkSize = 64 * 1024;
constexpr size_t SealedChunkSize = ChunkSize + crypto_aead_chacha20poly1305_ietf_ABYTES;
constexpr const char* Bech32Alphabet = "qpzry9x8gf2tvdw0s3jn54khce6mua7l";

// libsodium is set up once, before its first use; it is safe to ask again.
void SodiumReady() {
    static const bool ready = sodium_init() >= 0;
    (void)ready;
}

std::string_view Bytes(const unsigned char* data, size_t size) { return {reinterpret_cast<const char*>(data), size}; }
const unsigned char* Raw(std::string_view text) { return reinterpret_cast<const unsigned char*>(text.data()); }

std::string Base64(std::string_view bytes) {
    std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL_NO_PADDING), '\0');
    sodium_bin2base64(text.data(), text.size(), Raw(bytes), bytes.size(), sodium_base64_VARIANT_ORIGINAL_NO_PADDING);
    // The encoded length counts a terminating zero, dropped here: 32 bytes come out as 43
    // characters.
    text.resize(std::strlen(text.c_str()));
    return text;
}

// The whole of text, unpadded and canonical (libsodium refuses stray bits in the last
// character), into bytes.
bool FromBase64(std::string_view text, std::string& bytes) {
    // Room for the longest result and one byte over: 43 characters give 43 * 3 / 4 + 1 = 33, and
    // the resize below cuts that to the 32 decoded.
    bytes.assign(text.size() * 3 / 4 + 1, '\0');
    size_t length = 0;
    const char* end = nullptr;
    // No characters are given to ignore, so a space or line feed stops the decoding. Since end is
    // asked for, libsodium does not count stopping early as an error, and the comparison with the
    // end of text is what refuses trailing characters.
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(), text.size(),
                          nullptr, &length, &end, sodium_base64_VARIANT_ORIGINAL_NO_PADDING) != 0 ||
        end != text.data() + text.size())
        return false;
    bytes.resize(length);
    return true;
}

bool FromBase64Sized(std::string_view text, size_t size, std::string& bytes) {
    return FromBase64(text, bytes) && bytes.size() == size;
}

void HmacSha256(std::string_view key, std::string_view message, unsigned char (&mac)[MacSize]) {
    crypto_auth_hmacsha256_state state;
    static const unsigned char none = 0;
    // An empty view may hold a null pointer, as the empty salt of HeaderMac does, so an empty key
    // is passed as a real address with length zero.
    crypto_auth_hmacsha256_init(&state, key.empty() ? &none : Raw(key), key.size());
    crypto_auth_hmacsha256_update(&state, Raw(message), message.size());
    crypto_auth_hmacsha256_final(&state, mac);
    sodium_memzero(&state, sizeof state);
}

// Seals or opens a 16-byte file key under a 32-byte wrapping key; its nonce is all
// zeros, which is sound because every wrapping key is used once.
void WrapFileKey(const unsigned char* wrapKey, const SecretBytes& fileKey, unsigned char (&body)[WrappedKeySize]) {
    const unsigned char nonce[crypto_aead_chacha20poly1305_ietf_NPUBBYTES] = {};
    unsigned long long length = 0;
    crypto_aead_chacha20poly1305_ietf_encrypt(body, &length, fileKey.data(), FileKeySize, nullptr, 0, nullptr, nonce,
                                              wrapKey);
}
bool UnwrapFileKey(const unsigned char* wrapKey, std::string_view body, SecretBytes& fileKey) {
    const unsigned char nonce[crypto_aead_chacha20poly1305_ietf_NPUBBYTES] = {};
    unsigned long long length = 0;
    // Decryption writes body.size() less the 16-byte tag into fileKey, so the size must be checked
    // first: a longer body would write more than FileKeySize bytes.
    if (body.size() != WrappedKeySize) return false;
    if (crypto_aead_chacha20poly1305_ietf_decrypt(fileKey.data(), &length, nullptr, Raw(body), body.size(), nullptr, 0,
                                                  nonce, wrapKey) != 0)
        return false;
    fileKey.Resize(FileKeySize);
    return true;
}

// The X25519 wrapping key of a share and a recipient, from the secret of one side and
// the public point of the other (the share when opening, the recipient when sealing);
// false for a point of low order, whose shared secret is all zeros (libsodium's
// scalarmult refuses it).
bool X25519WrapKey(const unsigned char* secret, const unsigned char* point, const unsigned char* share,
                   const unsigned char* recipient, SecretBytes& wrapKey) {
    SecretBytes shared(X25519KeySize);
    if (crypto_scalarmult(shared.data(), secret, point) != 0) return false;
    // The salt is the share and then the recipient, 64 bytes, in the same order on both sides.
    // Sealing multiplies the ephemeral secret by the recipient, opening multiplies the identity's
    // secret by the share; both reach the same point, and with this salt the same key.
    std::string salt = std::string(Bytes(share, X25519KeySize)) + std::string(Bytes(recipient, X25519KeySize));
    HkdfSha256(Bytes(shared.data(), X25519KeySize), salt, X25519Label, wrapKey.data(), X25519KeySize);
    wrapKey.Resize(X25519KeySize);
    return true;
}

// At the work factors read and written here scrypt's parameters are always sound: a
// failure is its memory (ENOMEM), never the passphrase.
bool ScryptWrapKey(std::string_view passphrase, std::string_view salt, int workFactor, SecretBytes& wrapKey) {
    // The label goes before the salt, so the salt alone as it stands in the stanza does not give
    // the same key.
    std::string labelled = std::string(ScryptLabel) + std::string(salt);
    // The cost is N = 2^workFactor with r = 8 and p = 1, which takes about 128 * 8 * N bytes: 256
    // MiB at work factor 18, and twice that for each step up.
    if (crypto_pwhash_scryptsalsa208sha256_ll(Raw(passphrase), passphrase.size(), Raw(labelled), labelled.size(),
                                              std::uint64_t{1} << workFactor, 8, 1, wrapKey.data(),
                                              X25519KeySize) != 0)
        return false;
    wrapKey.Resize(X25519KeySize);
    return true;
}

// The MAC key is derived from the file key under the label "header", while payload keys use
// "payload" and a nonce as salt, so the two uses do not share a key.
void HeaderMac(const SecretBytes& fileKey, std::string_view macInput, unsigned char (&mac)[MacSize]) {
    SecretBytes macKey(32);
    HkdfSha256(Bytes(fileKey.data(), FileKeySize), {}, "header", macKey.data(), 32);
    HmacSha256(Bytes(macKey.data(), 32), macInput, mac);
}

// ---------------------------------------------------------------------------------------
// The header: the version line, stanzas ("-> TYPE ARGS", then a body in base64 lines of
// 64 columns ended by a shorter one), and "--- MAC".

struct Stanza {
    std::vector<std::string_view> arguments;  // the type first
    std::string body;
};

// The stanza arguments and macInput are views into the file's bytes, so a Header must not outlive
// them; the stanza bodies and mac are decoded copies of their own.
struct Header {
    std::vector<Stanza> stanzas;
    std::string_view macInput;  // from the start up to and including "---"
    std::string mac;
    size_t end = 0;  // where the payload begins
};

// Visible ASCII without the space. Bytes above 0x7e fail whether char is signed or not.
bool IsArgumentCharacter(char ch) { return ch >= 0x21 && ch <= 0x7e; }

// A leading, trailing or doubled space makes an empty argument and fails, as does empty text.
// Success therefore means at least one argument, which lets later code read arguments[0]
// unchecked.
bool SplitArguments(std::string_view text, std::vector<std::string_view>& arguments) {
    for (;;) {
        size_t space = text.find(' ');
        std::string_view argument = text.substr(0, space);
        if (argument.empty()) return false;
        for (char ch : argument)
            if (!IsArgumentCharacter(ch)) return false;
        arguments.push_back(argument);
        if (space == std::string_view::npos) return true;
        text.remove_prefix(space + 1);
    }
}

// A line counts only when its line feed is there, so a header cut in the middle of a line fails. A
// carriage return stays part of the line.
bool NextLine(std::string_view file, size_t& at, std::string_view& line) {
    size_t end = file.find('\n', at);
    if (end == std::string_view::npos) return false;
    line = file.substr(at, end - at);
    at = end + 1;
    return true;
}

// Checks the form alone. The MAC is decoded but not verified, since that takes the file key, which
// AgeDecrypt has only after a stanza is unwrapped.
bool ParseHeader(std::string_view file, Header& header) {
    size_t at = 0;
    std::string_view line;
    // The constant's last character is left out because NextLine hands back lines without their
    // line feed.
    if (!NextLine(file, at, line) || line != AgeVersionLine.substr(0, AgeVersionLine.size() - 1)) return false;
    for (;;) {
        size_t lineStart = at;
        if (!NextLine(file, at, line)) return false;
        if (line.starts_with("--- ")) {
            // The three dashes are covered by the MAC, the space and the MAC text after them are
            // not. FinishHeader computes it over the same span.
            header.macInput = file.substr(0, lineStart + 3);
            header.end = at;
            return FromBase64Sized(line.substr(4), MacSize, header.mac);
        }
        if (!line.starts_with("-> ")) return false;
        Stanza stanza;
        if (!SplitArguments(line.substr(3), stanza.arguments)) return false;
        std::string body;
        for (;;) {
            if (!NextLine(file, at, line) || line.size() > StanzaLineColumns) return false;
            body += line;
            // A full line promises another one. A 48-byte body fills exactly 64 columns, so an
            // empty line has to follow to end it; a 32-byte body ends on its first line of 43.
            if (line.size() < StanzaLineColumns) break;
        }
        if (!FromBase64(body, stanza.body)) return false;
        header.stanzas.push_back(std::move(stanza));
    }
}

// "18", never "018", "+18" or "0x12"; within what this program will compute.
bool ParseWorkFactor(std::string_view text, int& workFactor) {
    // Two digits at most keep the sum far from overflow, and refusing a leading zero also refuses
    // "0", so an accepted work factor is at least 1.
    if (text.empty() || text.size() > 2 || text[0] == '0') return false;
    workFactor = 0;
    for (char ch : text) {
        if (ch < '0' || ch > '9') return false;
        workFactor = workFactor * 10 + (ch - '0');
    }
    return workFactor <= AgeHighestWorkFactor;
}

// The stanzas this program knows must be well formed; scrypt must stand alone, so that a
// passphrase file cannot also be opened by a key nobody was told about.
bool KnownStanzasSound(const Header& header, bool& scrypt) {
    scrypt = false;
    std::string decoded;
    int workFactor = 0;
    for (const Stanza& stanza : header.stanzas) {
        // Types not named below pass unchecked: a file may also be wrapped for other kinds of key,
        // and OpenWithIdentities skips those stanzas.
        std::string_view type = stanza.arguments[0];
        if (type == "X25519") {
            if (stanza.arguments.size() != 2 || !FromBase64Sized(stanza.arguments[1], X25519KeySize, decoded) ||
                stanza.body.size() != WrappedKeySize)
                return false;
        } else if (type == "scrypt") {
            // The exact sizes matter later on: OpenWithPassphrase decodes these arguments again
            // without looking at the results.
            if (stanza.arguments.size() != 3 || !FromBase64Sized(stanza.arguments[1], ScryptSaltSize, decoded) ||
                !ParseWorkFactor(stanza.arguments[2], workFactor) || stanza.body.size() != WrappedKeySize ||
                header.stanzas.size() != 1)
                return false;
            scrypt = true;
        }
    }
    return true;
}

AgeStatus OpenWithPassphrase(const Stanza& stanza, const AgeKeys& keys, AgeSeal& seal) {
    SecretBytes passphrase(PassphraseCapacity);
    // Asked for only now, when the header is known to be well formed and its work factor within
    // the limit. The buffer is wiped when it goes out of scope, on each way out.
    if (!keys.askPassphrase || !keys.askPassphrase(passphrase)) return AgeStatus::NoPassphrase;
    std::string salt;
    FromBase64(stanza.arguments[1], salt);
    ParseWorkFactor(stanza.arguments[2], seal.workFactor);
    SecretBytes wrapKey(X25519KeySize);
    if (!ScryptWrapKey(passphrase.View(), salt, seal.workFactor, wrapKey)) return AgeStatus::NoMemory;
    // The tag on the wrapped key is what tells a wrong passphrase: there is no other check, and
    // lack of memory has already been reported apart.
    if (!UnwrapFileKey(wrapKey.data(), stanza.body, seal.fileKey)) return AgeStatus::NoMatch;
    seal.kind = AgeSealKind::Passphrase;
    return AgeStatus::Decrypted;
}

// A stanza does not say whose it is, so each X25519 stanza is tried with each identity until a tag
// verifies: 3 stanzas and 2 identities take at most 6 tries.
AgeStatus OpenWithIdentities(const Header& header, const AgeKeys& keys, AgeSeal& seal) {
    bool any = false;
    std::string share;
    SecretBytes wrapKey(X25519KeySize);
    for (const Stanza& stanza : header.stanzas) {
        if (stanza.arguments[0] != "X25519") continue;
        any = true;
        if (keys.identities == nullptr || keys.identities->empty()) continue;
        FromBase64(stanza.arguments[1], share);
        for (const auto& identity : *keys.identities) {
            // A share of low order is a fault of the file and not of the identity, so it ends the
            // search instead of moving on to the next key.
            if (!X25519WrapKey(identity->secret.data(), Raw(share), Raw(share), identity->recipient.data(), wrapKey))
                return AgeStatus::HeaderFailure;
            if (UnwrapFileKey(wrapKey.data(), stanza.body, seal.fileKey)) {
                seal.kind = AgeSealKind::Recipients;
                return AgeStatus::Decrypted;
            }
        }
    }
    // With X25519 stanzas present and no identity given, the caller can ask for a key file. A file
    // without such stanzas is NoMatch, whatever keys there are.
    if (any && (keys.identities == nullptr || keys.identities->empty())) return AgeStatus::NoIdentity;
    return AgeStatus::NoMatch;
}

// ---------------------------------------------------------------------------------------
// The payload: a 16-byte nonce, then STREAM: chunks of 64 KiB sealed with a nonce of an
// 11-byte big-endian counter and a last-chunk flag; only the first chunk may be empty.

void ChunkNonce(std::uint64_t counter, bool last, unsigned char (&nonce)[crypto_aead_chacha20poly1305_ietf_NPUBBYTES]) {
    std::memset(nonce, 0, sizeof nonce);
    // The counter fills bytes 3 to 10, lowest byte last, and bytes 0 to 2 stay zero: counter 258
    // puts 1 in byte 9 and 2 in byte 10.
    for (int i = 0; i < 8; ++i) nonce[10 - i] = static_cast<unsigned char>(counter >> (8 * i));
    nonce[11] = last ? 1 : 0;
}

// The payload must hold at least the 16-byte nonce; both callers check this first. On false, plain
// may already hold the chunks that verified, so the callers wipe it.
bool DecryptPayload(std::string_view payload, const SecretBytes& fileKey, std::string& plain) {
    SecretBytes payloadKey(32);
    HkdfSha256(Bytes(fileKey.data(), FileKeySize), payload.substr(0, PayloadNonceSize), "payload", payloadKey.data(),
               32);
    payload.remove_prefix(PayloadNonceSize);
    plain.clear();
    // The plain text is shorter than the payload, so the appends never reallocate and leave no
    // copies of it in freed memory.
    plain.reserve(payload.size());
    unsigned char chunk[ChunkSize];
    unsigned char nonce[crypto_aead_chacha20poly1305_ietf_NPUBBYTES];
    bool whole = false;
    for (std::uint64_t counter = 0;; ++counter) {
        // A chunk of exactly 65552 sealed bytes with nothing after it is the last one; one byte
        // more and it is read as a middle chunk.
        const bool last = payload.size() <= SealedChunkSize;
        std::string_view sealed = payload.substr(0, last ? payload.size() : SealedChunkSize);
        // Too short even for a tag. This also refuses a payload that ends right after its nonce,
        // as empty plain text still has one chunk of 16 bytes.
        if (sealed.size() < crypto_aead_chacha20poly1305_ietf_ABYTES) break;
        if (last && counter > 0 && sealed.size() == crypto_aead_chacha20poly1305_ietf_ABYTES) break;
        ChunkNonce(counter, last, nonce);
        unsigned long long length = 0;
        // The last flag is part of the nonce, so a file cut at a chunk boundary fails here: its
        // final chunk was sealed with flag 0 and is now opened with flag 1.
        if (crypto_aead_chacha20poly1305_ietf_decrypt(chunk, &length, nullptr, Raw(sealed), sealed.size(), nullptr, 0,
                                                      nonce, payloadKey.data()) != 0)
            break;
        plain.append(reinterpret_cast<const char*>(chunk), static_cast<size_t>(length));
        payload.remove_prefix(sealed.size());
        if (last) {
            whole = true;
            break;
        }
    }
    sodium_memzero(chunk, sizeof chunk);
    return whole;
}

// ---------------------------------------------------------------------------------------
// Bech32.

std::uint32_t Bech32Polymod(const std::vector<unsigned char>& values) {
    constexpr std::uint32_t Generator[5] = {0x3b6a57b2, 0x26508e6d, 0x1ea119fa, 0x3d4233dd, 0x2a1462b3};
    // The check is a 30-bit remainder: each step shifts out its top five bits and folds them back
    // in through the generators. A text with a right checksum ends at 1.
    std::uint32_t check = 1;
    for (unsigned char value : values) {
        std::uint32_t top = check >> 25;
        check = ((check & 0x1ffffff) << 5) ^ value;
        for (int i = 0; i < 5; ++i)
            if ((top >> i) & 1) check ^= Generator[i];
    }
    return check;
}

// The prefix enters the checksum as the high three bits of each character, a zero, then the low
// five bits: "age" becomes 3 3 3 0 1 7 5.
std::vector<unsigned char> HrpExpanded(std::string_view hrp) {
    std::vector<unsigned char> values;
    for (char ch : hrp) values.push_back(static_cast<unsigned char>(ch) >> 5);
    values.push_back(0);
    for (char ch : hrp) values.push_back(static_cast<unsigned char>(ch) & 31);
    return values;
}

// Regroups bits: 8 to 5 with padding when encoding, 5 to 8 without when decoding.
bool Regroup(const std::vector<unsigned char>& in, int from, int to, bool pad, std::vector<unsigned char>& out) {
    std::uint32_t accumulator = 0;
    int bits = 0;
    const std::uint32_t mask = (1u << to) - 1;
    for (unsigned char value : in) {
        // Old bits run off the top of the accumulator without harm, since only the lowest bits
        // still pending are read.
        accumulator = (accumulator << from) | value;
        bits += from;
        while (bits >= to) {
            bits -= to;
            out.push_back(static_cast<unsigned char>((accumulator >> bits) & mask));
        }
    }
    if (pad) {
        if (bits > 0) out.push_back(static_cast<unsigned char>((accumulator << (to - bits)) & mask));
        return true;
    }
    // What is left over must be less than one input group and all zeros, so a key has one spelling
    // only. A 32-byte key is 52 groups, 260 bits: 32 bytes and 4 spare bits.
    return bits < from && ((accumulator << (to - bits)) & mask) == 0;
}

// The prefix must match, so a recipient is refused where an identity is expected and the other way
// round. key needs room for 32 bytes and is written only on success.
bool DecodeKey(std::string_view text, std::string_view hrp, unsigned char* key) {
    std::string foundHrp, data;
    if (!Bech32Decode(text, foundHrp, data) || foundHrp != hrp || data.size() != X25519KeySize) return false;
    std::memcpy(key, data.data(), X25519KeySize);
    sodium_memzero(data.data(), data.size());
    return true;
}

template <typename Key, typename Parse>
bool ParseKeyLines(std::string_view text, std::vector<Key>& keys, int& badLine, Parse parse) {
    badLine = 0;
    int number = 0;
    size_t count = 0;
    while (!text.empty()) {
        ++number;
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // Lets files with CRLF line ends through; without it a blank line would be taken for a bad
        // key.
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (line.empty() || line[0] == '#') continue;
        if (!parse(line, keys)) {
            badLine = number;
            return false;
        }
        ++count;
    }
    return count > 0;
}
}  // namespace

bool IsAgeFile(std::string_view bytes) { return bytes.starts_with(AgeVersionLine); }

bool IsArmoredAgeFile(std::string_view bytes) {
    size_t first = bytes.find_first_not_of(" \t\r\n");
    return first != std::string_view::npos && bytes.substr(first).starts_with(AgeArmorBegin);
}

// HKDF with a single expand block, HMAC of info and the byte 1 under the extracted key. That gives
// at most 32 bytes, so length must not be more: the rest of out would stay unwritten.
void HkdfSha256(std::string_view ikm, std::string_view salt, std::string_view info, unsigned char* out,
                size_t length) {
    unsigned char prk[MacSize];
    HmacSha256(salt, ikm, prk);
    std::string block(info);
    block.push_back('\x01');
    unsigned char first[MacSize];
    HmacSha256(Bytes(prk, sizeof prk), block, first);
    std::memcpy(out, first, length < MacSize ? length : MacSize);
    sodium_memzero(prk, sizeof prk);
    sodium_memzero(first, sizeof first);
}

std::string Bech32Encode(std::string_view hrp, const unsigned char* data, size_t size) {
    std::vector<unsigned char> five;
    Regroup(std::vector<unsigned char>(data, data + size), 8, 5, true, five);
    std::vector<unsigned char> values = HrpExpanded(hrp);
    values.insert(values.end(), five.begin(), five.end());
    // The checksum is computed with six zero values in its place, then written there; decoding the
    // whole then gives 1.
    values.insert(values.end(), 6, 0);
    std::uint32_t check = Bech32Polymod(values) ^ 1;
    std::string text(hrp);
    text += '1';
    for (unsigned char value : five) text += Bech32Alphabet[value];
    // The 30 bits go out five at a time from the top, with shifts of 25 down to 0. A recipient
    // comes to 3 + 1 + 52 + 6 = 62 characters.
    for (int i = 0; i < 6; ++i) text += Bech32Alphabet[(check >> (5 * (5 - i))) & 31];
    return text;
}

bool Bech32Decode(std::string_view text, std::string& hrp, std::string& data) {
    bool lower = false, upper = false;
    std::string folded;
    for (char ch : text) {
        if (ch < 33 || ch > 126) return false;
        lower |= ch >= 'a' && ch <= 'z';
        upper |= ch >= 'A' && ch <= 'Z';
        folded += (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch;
    }
    // Either case is accepted but not a mixture; from here on the folded lower-case text is used.
    if (lower && upper) return false;
    // The last '1' is the separator: the data alphabet has no '1', while the prefix may contain
    // one. At least the six checksum characters must follow it.
    size_t separator = folded.rfind('1');
    if (separator == std::string::npos || separator == 0 || separator + 7 > folded.size()) return false;
    hrp = folded.substr(0, separator);
    std::vector<unsigned char> values = HrpExpanded(hrp);
    std::vector<unsigned char> five;
    for (size_t i = separator + 1; i < folded.size(); ++i) {
        // strchr would also match the alphabet's terminating zero, but a zero character was
        // already refused by the range check above.
        const char* found = std::strchr(Bech32Alphabet, folded[i]);
        if (found == nullptr) return false;
        five.push_back(static_cast<unsigned char>(found - Bech32Alphabet));
    }
    values.insert(values.end(), five.begin(), five.end());
    if (Bech32Polymod(values) != 1) return false;
    five.resize(five.size() - 6);
    std::vector<unsigned char> eight;
    if (!Regroup(five, 5, 8, false, eight)) return false;
    data.assign(eight.begin(), eight.end());
    sodium_memzero(eight.data(), eight.size());
    sodium_memzero(folded.data(), folded.size());
    return true;
}

bool ParseRecipient(std::string_view text, X25519Public& key) { return DecodeKey(text, RecipientHrp, key.data()); }

std::string RecipientText(const X25519Public& key) { return Bech32Encode(RecipientHrp, key.data(), key.size()); }

bool ParseIdentity(std::string_view text, X25519Identity& identity) {
    SodiumReady();
    if (!DecodeKey(text, IdentityHrp, identity.secret.data())) return false;
    identity.secret.Resize(X25519KeySize);
    // The recipient is computed from the secret, so the two cannot disagree; OpenWithIdentities
    // needs it for the salt of the wrapping key.
    crypto_scalarmult_base(identity.recipient.data(), identity.secret.data());
    return true;
}

std::string IdentityText(const X25519Identity& identity) {
    std::string text = Bech32Encode(IdentityHrp, identity.secret.data(), X25519KeySize);
    for (char& ch : text)
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    return text;
}

void NewIdentity(X25519Identity& identity) {
    SodiumReady();
    // Any 32 random bytes serve as an X25519 secret, since the multiplication itself sets and
    // clears the bits that the curve requires.
    randombytes_buf(identity.secret.data(), X25519KeySize);
    identity.secret.Resize(X25519KeySize);
    crypto_scalarmult_base(identity.recipient.data(), identity.secret.data());
}

bool ParseIdentityFile(std::string_view text, IdentityList& identities, int& badLine) {
    return ParseKeyLines(text, identities, badLine, [](std::string_view line, IdentityList& into) {
        // The list holds pointers, so its growth moves no key bytes around in memory.
        auto identity = std::make_unique<X25519Identity>();
        if (!ParseIdentity(line, *identity)) return false;
        into.push_back(std::move(identity));
        return true;
    });
}

// Keys are not compared with one another: one listed twice is kept twice and gets two stanzas when
// a seal is made.
bool ParseRecipientsFile(std::string_view text, std::vector<X25519Public>& recipients, int& badLine) {
    return ParseKeyLines(text, recipients, badLine, [](std::string_view line, std::vector<X25519Public>& into) {
        X25519Public key;
        if (!ParseRecipient(line, key)) return false;
        into.push_back(key);
        return true;
    });
}

// Only Decrypted leaves a seal fit for use. On other results its file key, kind or work factor may
// already be changed, while the header is set last, after the payload has verified.
AgeStatus AgeDecrypt(std::string_view file, const AgeKeys& keys, std::string& plain, AgeSeal& seal) {
    SodiumReady();
    plain.clear();
    if (IsArmoredAgeFile(file)) return AgeStatus::Armored;
    Header header;
    bool scrypt = false;
    if (!ParseHeader(file, header) || !KnownStanzasSound(header, scrypt)) return AgeStatus::HeaderFailure;
    int workFactor = 0;
    // The caller's own limit is applied before the passphrase is asked for, so a file that demands
    // too much memory costs neither a question nor a scrypt run.
    if (scrypt && (!ParseWorkFactor(header.stanzas[0].arguments[2], workFactor) || workFactor > keys.highestWorkFactor))
        return AgeStatus::HeaderFailure;
    AgeStatus opened =
        scrypt ? OpenWithPassphrase(header.stanzas[0], keys, seal) : OpenWithIdentities(header, keys, seal);
    if (opened != AgeStatus::Decrypted) return opened;
    unsigned char mac[MacSize];
    HeaderMac(seal.fileKey, header.macInput, mac);
    // Compared in constant time; ParseHeader has made sure that header.mac has all 32 bytes.
    if (sodium_memcmp(mac, header.mac.data(), MacSize) != 0) return AgeStatus::HmacFailure;
    std::string_view payload = file.substr(header.end);
    if (payload.size() < PayloadNonceSize) return AgeStatus::HeaderFailure;
    if (!DecryptPayload(payload, seal.fileKey, plain)) {
        WipeString(plain);
        return AgeStatus::PayloadFailure;
    }
    // A copy, so that the seal outlives the file's bytes. It runs through the MAC line's end,
    // ready for AgeEncrypt to put a payload behind it.
    seal.header = std::string(file.substr(0, header.end));
    return AgeStatus::Decrypted;
}

namespace {
void NewFileKey(AgeSeal& seal) {
    randombytes_buf(seal.fileKey.data(), FileKeySize);
    seal.fileKey.Resize(FileKeySize);
}

std::string StanzaText(std::string_view arguments, std::string_view body) {
    std::string text = "-> ";
    text += arguments;
    text += '\n';
    std::string encoded = Base64(body);
    // Full lines of 64 columns, then a shorter one (empty when the body fills its lines).
    size_t at = 0;
    // The subtraction cannot wrap, as at moves on only when a full line was left.
    for (; encoded.size() - at >= StanzaLineColumns; at += StanzaLineColumns)
        text += encoded.substr(at, StanzaLineColumns) + "\n";
    text += encoded.substr(at) + "\n";
    return text;
}

// Must come last: the MAC covers every stanza and needs the file key, so a stanza added later
// would make the header fail to verify.
void FinishHeader(AgeSeal& seal, std::string header) {
    header += "---";
    unsigned char mac[MacSize];
    HeaderMac(seal.fileKey, header, mac);
    header += ' ';
    header += Base64(Bytes(mac, MacSize));
    header += '\n';
    seal.header = std::move(header);
}
}  // namespace

// One file key is wrapped once for each recipient. On false the seal must not be used: it may hold
// a new file key without the header that belongs to it.
bool AgeSealToRecipients(const std::vector<X25519Public>& recipients, AgeSeal& seal) {
    SodiumReady();
    if (recipients.empty()) return false;
    NewFileKey(seal);
    std::string header(AgeVersionLine);
    SecretBytes ephemeral(X25519KeySize);
    SecretBytes wrapKey(X25519KeySize);
    for (const X25519Public& recipient : recipients) {
        // A fresh ephemeral secret for each recipient makes each wrapping key single-use, which
        // the all-zero nonce of WrapFileKey depends on.
        randombytes_buf(ephemeral.data(), X25519KeySize);
        unsigned char share[X25519KeySize];
        crypto_scalarmult_base(share, ephemeral.data());
        if (!X25519WrapKey(ephemeral.data(), recipient.data(), share, recipient.data(), wrapKey)) return false;
        unsigned char body[WrappedKeySize];
        WrapFileKey(wrapKey.data(), seal.fileKey, body);
        header += StanzaText("X25519 " + Base64(Bytes(share, X25519KeySize)), Bytes(body, WrappedKeySize));
    }
    seal.kind = AgeSealKind::Recipients;
    seal.workFactor = 0;
    FinishHeader(seal, std::move(header));
    return true;
}

bool AgeSealToPassphrase(std::string_view passphrase, int workFactor, AgeSeal& seal) {
    SodiumReady();
    // Checked before the shift in ScryptWrapKey, and it keeps out work factors that
    // ParseWorkFactor would refuse on reading. False from this method can also mean that scrypt
    // had no memory.
    if (workFactor < 1 || workFactor > AgeHighestWorkFactor) return false;
    NewFileKey(seal);
    unsigned char salt[ScryptSaltSize];
    randombytes_buf(salt, sizeof salt);
    SecretBytes wrapKey(X25519KeySize);
    if (!ScryptWrapKey(passphrase, Bytes(salt, sizeof salt), workFactor, wrapKey)) return false;
    unsigned char body[WrappedKeySize];
    WrapFileKey(wrapKey.data(), seal.fileKey, body);
    std::string header(AgeVersionLine);
    header += StanzaText("scrypt " + Base64(Bytes(salt, sizeof salt)) + " " + std::to_string(workFactor),
                         Bytes(body, WrappedKeySize));
    seal.kind = AgeSealKind::Passphrase;
    seal.workFactor = workFactor;
    FinishHeader(seal, std::move(header));
    return true;
}

// Measures the form only and proves nothing about the content. A well-formed header is never
// empty, so 0 clearly means that there is none.
size_t AgeHeaderLength(std::string_view file) {
    Header header;
    return ParseHeader(file, header) ? header.end : 0;
}

AgeStatus AgeDecryptUnderSeal(std::string_view file, const AgeSeal& seal, std::string& plain) {
    SodiumReady();
    plain.clear();
    // An empty header would be a prefix of every file, so it is refused first. A header equal byte
    // for byte to the seal's needs no MAC check and no unwrapping, as its file key is already at
    // hand.
    if (seal.header.empty() || !file.starts_with(seal.header)) return AgeStatus::NoMatch;
    std::string_view payload = file.substr(seal.header.size());
    if (payload.size() < PayloadNonceSize) return AgeStatus::HeaderFailure;
    if (!DecryptPayload(payload, seal.fileKey, plain)) {
        WipeString(plain);
        return AgeStatus::PayloadFailure;
    }
    return AgeStatus::Decrypted;
}

std::string AgeEncrypt(std::string_view plain, const AgeSeal& seal) {
    SodiumReady();
    unsigned char payloadNonce[PayloadNonceSize];
    // A new nonce for each encryption gives a new payload key. The chunk counter starts again at 0
    // each time, so reusing the key would repeat its nonces when a seal is used for a second save.
    randombytes_buf(payloadNonce, sizeof payloadNonce);
    SecretBytes payloadKey(32);
    HkdfSha256(Bytes(seal.fileKey.data(), FileKeySize), Bytes(payloadNonce, sizeof payloadNonce), "payload",
               payloadKey.data(), 32);
    std::string file = seal.header;
    file.append(reinterpret_cast<const char*>(payloadNonce), sizeof payloadNonce);
    unsigned char nonce[crypto_aead_chacha20poly1305_ietf_NPUBBYTES];
    unsigned char sealed[SealedChunkSize];
    std::uint64_t counter = 0;
    // Runs once even for empty text, which gives one chunk of just a tag. 100000 bytes make chunks
    // of 65536 and 34464; exactly 65536 make a single last chunk, with no empty one after it.
    do {
        std::string_view piece = plain.substr(0, ChunkSize);
        // The piece is taken off before the nonce is made, because an empty rest is what marks the
        // chunk as the last.
        plain.remove_prefix(piece.size());
        ChunkNonce(counter++, plain.empty(), nonce);
        unsigned long long length = 0;
        crypto_aead_chacha20poly1305_ietf_encrypt(sealed, &length, Raw(piece), piece.size(), nullptr, 0, nullptr,
                                                  nonce, payloadKey.data());
        file.append(reinterpret_cast<const char*>(sealed), static_cast<size_t>(length));
    } while (!plain.empty());
    return file;
}

SecretBytes::SecretBytes(size_t capacity) : bytes_(new unsigned char[capacity]()), capacity_(capacity) {
    // Where the system refuses to lock (RLIMIT_MEMLOCK spent), the bytes are still wiped.
    (void)sodium_mlock(bytes_.get(), capacity_);
}

// sodium_munlock zeroes the bytes before it unlocks them, and this runs before the buffer is
// freed.
SecretBytes::~SecretBytes() { sodium_munlock(bytes_.get(), capacity_); }

// The old content goes first, so a text that is too long leaves the buffer empty. For the same
// reason text must not be a view of this buffer.
bool SecretBytes::Assign(std::string_view text) {
    Wipe();
    if (text.size() > capacity_) return false;
    std::memcpy(bytes_.get(), text.data(), text.size());
    size_ = text.size();
    return true;
}

void SecretBytes::Wipe() {
    // The whole capacity is wiped and not just size_ bytes, because callers write through data()
    // before they set the size.
    sodium_memzero(bytes_.get(), capacity_);
    size_ = 0;
}

void WipeString(std::string& text) {
    // Wiped while the size is still known, before clear sets it to zero; sodium_memzero is not
    // optimized away as a plain memset could be.
    if (!text.empty()) sodium_memzero(text.data(), text.size());
    text.clear();
}
